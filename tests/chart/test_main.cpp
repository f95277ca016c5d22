// Test entry for the chart tests: wxWidgets is initialised once, as the host
// program has it initialised before it loads the plug-in.
#include <gtest/gtest.h>

#include <wx/debug.h>
#include <wx/string.h>
#include <wx/init.h>

namespace {
// A failed wx assertion inside the plug-in would pop up a dialog in the
// host; here it fails the test that caused it.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
    ADD_FAILURE() << "wx assertion in " << file.utf8_str() << ":" << line << " " << func.utf8_str() << ": "
                  << cond.utf8_str() << " " << msg.utf8_str();
}
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer wx_init(argc, argv);
    if (!wx_init.IsOk()) return 1;
    wxSetAssertHandler(FailOnAssert);
    return RUN_ALL_TESTS();
}
