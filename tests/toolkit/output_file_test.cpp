// Output files: what is refused before anything is written, and that the
// old output stays byte for byte until a complete new one replaces it.
#include "toolkit/output_file.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Gives each test a temporary folder of its own and drives OutputFile through its life there. Open
// checks the target and returns 0 or an error status; the test then writes to the temporary file
// at path(), and Commit puts that file in the target's place. An object destroyed without Commit
// takes its temporary file with it. Names lists the folder so that the tests can see nothing stray
// is left behind.
class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // In the system's temporary folder ($TMPDIR or its default).
        std::string pattern = (std::filesystem::temp_directory_path() / "orvik-output-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer it is given, so the string must be writable and
        // is copied to m_dir only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }

    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    // The stream is a temporary that dies at the end of the statement, so the bytes are flushed
    // and the file closed before a caller reads it back.
    static void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Every name in the folder, hidden ones included.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        DIR* d = opendir(m_dir.c_str());
        for (dirent* e; d && (e = readdir(d));)
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        if (d) closedir(d);
        // readdir promises no order; without sorting, comparing two listings could fail for no
        // reason.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string m_dir;
};

TEST_F(OutputFileTest, RefusedBeforeAnythingIsWritten) {
    Write(Path("chart.CAP"), "the chart");
    Write(Path("old.png"), "old picture");
    // A hard link is a full name of the same file, not a pointer to another path, so comparing
    // paths, even resolved ones, would miss it.
    ASSERT_EQ(link(Path("chart.CAP").c_str(), Path("hard.CAP").c_str()), 0);
    ASSERT_EQ(symlink("chart.CAP", Path("soft.CAP").c_str()), 0);
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
    const std::vector<std::string> inputs = {Path("chart.CAP")};
    struct Case {
        std::string target;
        bool force;
        int status;
        std::string says;
    };
    // Status 2 marks a target that is refused, 1 one that cannot be written. The inputs are tried
    // with force set, which must not override their protection; old.png is refused only because
    // force is off.
    const Case cases[] = {
        {Path("chart.CAP"), true, 2, "is one of the inputs"},
        {Path("hard.CAP"), true, 2, "is one of the inputs"},  // the same file by another name
        {Path("soft.CAP"), true, 2, "is one of the inputs"},
        {m_dir + "/./chart.CAP", true, 2, "is one of the inputs"},
        {Path("folder"), true, 2, "is a folder"},
        {Path("folder") + "/", true, 2, "is a folder"},
        {"/dev/null", true, 2, "is not a regular file"},
        {Path("old.png"), false, 2, "exists (--force replaces it)"},
        {Path("no-such-folder/new.png"), false, 1, "cannot write"},
    };
    // Taken after the links and the folder are made, so any later difference comes from the Open
    // calls.
    const std::vector<std::string> before = Names();
    for (const Case& c : cases) {
        OutputFile out;
        std::string error;
        EXPECT_EQ(out.Open(c.target, inputs, c.force, &error), c.status) << c.target;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.target << ": " << error;
    }
    EXPECT_EQ(Names(), before);  // no temporary file left by any of them
    EXPECT_EQ(Read(Path("chart.CAP")), "the chart");
    EXPECT_EQ(Read(Path("old.png")), "old picture");
}

TEST_F(OutputFileTest, TheOldOutputStaysUntilANewOneIsComplete) {
    Write(Path("out.bin"), "old bytes");
    ASSERT_EQ(chmod(Path("out.bin").c_str(), 0640), 0);
    {
        OutputFile out;
        std::string error;
        ASSERT_EQ(out.Open(Path("out.bin"), {}, true, &error), 0) << error;
        // With position 0, rfind can match only at the very start, which makes this a prefix test:
        // the temporary file is a hidden one in the target's own folder.
        EXPECT_EQ(out.path().rfind(m_dir + "/.out.bin.orvik-", 0), 0u) << out.path();
        Write(out.path(), "half a new fi");
        EXPECT_EQ(Read(Path("out.bin")), "old bytes");
        // A failed write: no commit; the temporary file goes with the object.
    }
    EXPECT_EQ(Read(Path("out.bin")), "old bytes");
    // The inner block has ended, so the destructor has already run when the folder is listed.
    EXPECT_EQ(Names(), std::vector<std::string>{"out.bin"});
    {
        OutputFile out;
        std::string error;
        ASSERT_EQ(out.Open(Path("out.bin"), {}, true, &error), 0) << error;
        Write(out.path(), "new bytes");
        ASSERT_TRUE(out.Commit(&error)) << error;
    }
    EXPECT_EQ(Read(Path("out.bin")), "new bytes");
    EXPECT_EQ(Names(), std::vector<std::string>{"out.bin"});
    struct stat st;
    ASSERT_EQ(stat(Path("out.bin").c_str(), &st), 0);
    // The mask drops the file type bits. 0640 is not the 0644 a new file gets under the common 022
    // mask, so the mode must come from the old file.
    EXPECT_EQ(st.st_mode & 07777, 0640u);  // a replaced file keeps its permissions
}

TEST_F(OutputFileTest, ANewFileTakesTheUsualPermissionsAndALinkKeepsPointing) {
    // The mask belongs to the whole process and varies between users. Fixing it at 022 makes the
    // expected mode certain, 0666 without 022 being 0644, and the old value is put back
    // afterwards.
    const mode_t mask = umask(022);
    {
        OutputFile out;
        std::string error;
        ASSERT_EQ(out.Open(Path("new.png"), {}, false, &error), 0) << error;
        Write(out.path(), "picture");
        ASSERT_TRUE(out.Commit(&error)) << error;
    }
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat(Path("new.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    // Through a link the file it names is replaced and the link stays.
    ASSERT_EQ(mkdir(Path("real").c_str(), 0755), 0);
    Write(Path("real/target.tif"), "old");
    ASSERT_EQ(symlink("real/target.tif", Path("link.tif").c_str()), 0);
    {
        OutputFile out;
        std::string error;
        ASSERT_EQ(out.Open(Path("link.tif"), {}, true, &error), 0) << error;
        Write(out.path(), "new");
        ASSERT_TRUE(out.Commit(&error)) << error;
    }
    // lstat describes the link itself; stat would follow it and report the regular file behind it,
    // so the check for a link could not succeed.
    ASSERT_EQ(lstat(Path("link.tif").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(Read(Path("real/target.tif")), "new");
}

}  // namespace
