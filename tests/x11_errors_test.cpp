// The choice between an X error that Roomwalk takes as a window gone and one
// that ends it, by the numbers an XErrorEvent carries. The handler itself
// meets a real server in x11_platform_test.cpp.
#include <gtest/gtest.h>

#include "x11_errors.h"

#include <X11/X.h>
#include <X11/Xproto.h>

namespace {

const unsigned long ours = 0x400002;
const unsigned long others = 0x800001;
// GLX's major opcode varies from server to server; any extension request
// has one above 127.
const int glxRequest = 152;

TEST(X11Errors, AnotherProgramsWindowGoneIsIgnoredAnythingElseEndsTheProgram) {
    const XErrorVerdict ignore = XErrorVerdict::Ignore, fatal = XErrorVerdict::Fatal;
    struct {
        const char* name;
        XErrorFacts error;
        unsigned long ownWindow;
        XErrorVerdict verdict;
    } cases[] = {
        {"focus window gone", {BadWindow, X_QueryTree, others}, ours, ignore},
        {"frame gone on the way up", {BadWindow, X_QueryTree, 0x200261}, ours, ignore},
        {"attributes of another", {BadWindow, X_GetWindowAttributes, others}, ours, ignore},
        {"geometry of another", {BadDrawable, X_GetGeometry, others}, ours, ignore},
        {"property of another", {BadWindow, X_GetProperty, others}, ours, ignore},
        {"coordinates in another", {BadWindow, X_TranslateCoords, others}, ours, ignore},
        {"our window gone", {BadWindow, X_QueryTree, ours}, ours, fatal},
        {"our drawable gone", {BadDrawable, X_GetGeometry, ours}, ours, fatal},
        {"our drawable refused by GLX", {BadDrawable, glxRequest, ours}, ours, fatal},
        {"a change to another", {BadWindow, X_ChangeWindowAttributes, others}, ours, fatal},
        {"focus given to another", {BadWindow, X_SetInputFocus, others}, ours, fatal},
        {"a bad value", {BadValue, X_QueryTree, others}, ours, fatal},
        {"a mismatch", {BadMatch, X_GetGeometry, others}, ours, fatal},
        {"out of memory", {BadAlloc, X_QueryTree, others}, ours, fatal},
        {"our window not known yet", {BadWindow, X_QueryTree, others}, 0, fatal},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(judgeXError(c.error, c.ownWindow), c.verdict) << c.name;
    }
}

} // namespace
