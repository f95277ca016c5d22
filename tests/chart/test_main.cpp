// Test entry for the chart tests: wxWidgets is initialised once, as the host
// program has it initialised before it loads the plug-in.
#include <gtest/gtest.h>

#include <wx/init.h>

#include "support/fail_on_wx_assert.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wxInitializer wx_init(argc, argv);
    if (!wx_init.IsOk()) return 1;
    wxSetAssertHandler(FailOnWxAssert);
    return RUN_ALL_TESTS();
}
