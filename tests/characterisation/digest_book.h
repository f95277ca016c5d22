// The stored digests of every case, and the digests this run computed.
// Compare mode: each case is checked against its stored line as it is
// recorded, and every difference is reported by name. Update mode
// (ORVIK_UPDATE_DIGESTS=1): nothing is compared; the file is rewritten at
// the end of the run.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "case_digest.h"

class DigestBook {
public:
    explicit DigestBook(std::string path);

    bool updating() const { return m_updating; }

    // Records the digest of one case; in compare mode a differing, missing
    // or repeated case fails the current test with its name.
    void Record(const std::string& name, const CaseDigest& digest);

    // With ORVIK_DIGEST_TEXT=FILE the text of every case is also written to
    // FILE, so that two runs can be compared line by line.
    // After the run: in compare mode every stored case that was not
    // computed fails (only when every test ran); in update mode the file is
    // rewritten (merged with the stored lines when only some tests ran),
    // unless a test failed.
    void Finish(bool every_test_ran);

private:
    bool Load();
    bool Write(const std::map<std::string, uint64_t>& digests) const;

    std::string m_path;
    bool m_updating = false;
    bool m_loaded = false;
    std::map<std::string, uint64_t> m_stored;
    std::map<std::string, uint64_t> m_computed;
    std::map<std::string, std::string> m_texts;
};

// The book of this run, set up by the test program's main.
DigestBook& Digests();
