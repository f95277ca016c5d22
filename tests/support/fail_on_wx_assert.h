// A failed wx assertion inside the plug-in would pop up a dialog in the
// host; in the tests it fails the test that caused it.
#pragma once

#include <gtest/gtest.h>

#include <wx/debug.h>
#include <wx/string.h>

#include "support/wx_assert_text.h"

inline void FailOnWxAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                           const wxString& msg) {
    ADD_FAILURE() << WxAssertText(file, line, func, cond, msg);
}
