// Test entry: wxWidgets first, as in the host program; then the plug-in is
// loaded once, every case records its digest, and the digest file is
// checked for cases no longer computed (or rewritten in update mode).
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/init.h>

#include "digest_book.h"
#include "plugin_host.h"
#include "support/fail_on_wx_assert.h"

namespace {

std::unique_ptr<DigestBook> g_book;

class PluginEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_book = std::make_unique<DigestBook>(ORVIK_DIGEST_FILE);
        std::string error;
        if (!LoadPlugin(&error)) FAIL() << error;
    }
    void TearDown() override {
        const std::string filter = ::testing::GTEST_FLAG(filter);
        g_book->Finish(filter == "*");
        UnloadPlugin();
    }
};

}  // namespace

DigestBook& Digests() { return *g_book; }

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer wx_init(argc, argv);
    if (!wx_init.IsOk()) return 1;
    wxSetAssertHandler(FailOnWxAssert);
    ::testing::AddGlobalTestEnvironment(new PluginEnvironment);
    return RUN_ALL_TESTS();
}
