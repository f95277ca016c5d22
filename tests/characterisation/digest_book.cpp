/*
 * Keeps the stored digests of the test cases and compares each computed one with them, or rewrites
 * the file in update mode. The constructor loads the file, Record takes one case at a time, and
 * Finish, called once after the tests, looks at the set as a whole. Differences are reported as
 * test failures and the run goes on, so one run shows them all.
 */
#include "digest_book.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Each line starts with '#' so that Load skips it when the file is read back.
const char* const kHeader =
    "# Characterisation digests: what the plug-in shows the host for each case,\n"
    "# as \"case-name digest\" lines sorted by name. A digest is the 64-bit FNV-1a\n"
    "# of the case's bitmap pixels with their size, or of the text of its results\n"
    "# (see tests/characterisation). A change that is meant to alter behaviour\n"
    "# updates exactly the lines it alters: ORVIK_UPDATE_DIGESTS=1 rewrites them.\n";

// The text of a differing case, cut to a readable length.
std::string Excerpt(const std::string& text) {
    const size_t limit = 2000;
    if (text.size() <= limit) return text;
    return text.substr(0, limit) + "...\n";
}

}  // namespace

DigestBook::DigestBook(std::string path) : m_path(std::move(path)) {
    const char* update = std::getenv("ORVIK_UPDATE_DIGESTS");
    m_updating = update && std::string(update) == "1";
    // Loaded in update mode too, because a filtered update must carry over the cases it did not
    // compute.
    m_loaded = Load();
}

bool DigestBook::Load() {
    std::ifstream in(m_path);
    if (!in) return false;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, hex, rest;
        // A line needs exactly two fields: reading a third must fail, and the digest must have all
        // 16 digits that Hex64 writes.
        if (!(fields >> name >> hex) || (fields >> rest) || hex.size() != 16) {
            ADD_FAILURE() << m_path << ":" << number << ": not a \"name digest\" line: " << line;
            continue;
        }
        m_stored[name] = std::strtoull(hex.c_str(), nullptr, 16);
    }
    return true;
}

void DigestBook::Record(const std::string& name, const CaseDigest& digest) {
    // A blank in a name would split it into two fields when Load reads the file back.
    if (name.find_first_of(" \t\n") != std::string::npos) ADD_FAILURE() << "case name with a blank: " << name;
    // The first digest of a name stands; a second is reported and dropped.
    if (!m_computed.emplace(name, digest.value()).second) {
        ADD_FAILURE() << "case " << name << " is computed twice";
        return;
    }
    m_texts[name] = digest.text();
    if (m_updating) return;
    const auto stored = m_stored.find(name);
    if (stored == m_stored.end()) {
        ADD_FAILURE() << "case " << name << " has no stored digest (new case? run with ORVIK_UPDATE_DIGESTS=1)\n"
                      << Excerpt(digest.text());
    } else if (stored->second != digest.value()) {
        ADD_FAILURE() << "case " << name << " differs: digest " << Hex64(digest.value()) << ", stored "
                      << Hex64(stored->second) << "\n"
                      << Excerpt(digest.text());
    }
}

void DigestBook::Finish(bool every_test_ran) {
    if (const char* text_file = std::getenv("ORVIK_DIGEST_TEXT")) {
        std::ofstream out(text_file, std::ios::trunc);
        for (const auto& t : m_texts) out << "== " << t.first << ' ' << Hex64(m_computed[t.first]) << '\n' << t.second;
        if (!out) ADD_FAILURE() << "cannot write " << text_file;
    }
    if (m_updating) {
        // A case that failed may not have recorded its digest.
        if (::testing::UnitTest::GetInstance()->failed_test_count() > 0) {
            ADD_FAILURE() << "a test failed: " << m_path << " is not rewritten";
            return;
        }
        std::map<std::string, uint64_t> out = m_computed;
        // With A and B stored and only A computed, the file gets the new A and the old B. After a
        // full run nothing is merged, so names no longer computed drop out.
        if (!every_test_ran) out.insert(m_stored.begin(), m_stored.end());  // keeps computed ones
        if (!Write(out)) ADD_FAILURE() << "cannot write " << m_path;
        else std::printf("wrote %zu digests to %s\n", out.size(), m_path.c_str());
        return;
    }
    if (!m_loaded) {
        ADD_FAILURE() << "no digests file at " << m_path << " (run with ORVIK_UPDATE_DIGESTS=1)";
        return;
    }
    // A filtered run leaves cases out on purpose, so their absence means nothing.
    if (!every_test_ran) return;
    for (const auto& stored : m_stored)
        if (!m_computed.count(stored.first))
            ADD_FAILURE() << "case " << stored.first << " is stored but no longer computed";
}

bool DigestBook::Write(const std::map<std::string, uint64_t>& digests) const {
    std::ofstream out(m_path, std::ios::trunc);
    if (!out) return false;
    out << kHeader;
    for (const auto& d : digests) out << d.first << ' ' << Hex64(d.second) << '\n';
    // Closing flushes what is still buffered, so the state returned below covers a disk error that
    // comes only at the end.
    out.close();
    return static_cast<bool>(out);
}
