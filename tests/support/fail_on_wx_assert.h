// A failed wx assertion inside the plug-in would pop up a dialog in the
// host; in the tests it fails the test that caused it.
#pragma once

#include <gtest/gtest.h>

#include <wx/debug.h>
#include <wx/string.h>

inline void FailOnWxAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                           const wxString& msg) {
    ADD_FAILURE() << "wx assertion in " << file.utf8_str() << ":" << line << " " << func.utf8_str() << ": "
                  << cond.utf8_str() << " " << msg.utf8_str();
}
