#include "x11_errors.h"

#include <X11/X.h>
#include <X11/Xproto.h>

// Requests that only read about a window. Failing on a window that has
// gone, they change nothing, and their callers take the failure as "gone".
// Any other request about someone else's window is one Roomwalk never
// makes, so an error there is a fault worth the message.
static const int windowQueries[] = {
    X_GetWindowAttributes, X_GetGeometry,  X_QueryTree,
    X_GetProperty,         X_QueryPointer, X_TranslateCoords,
};

XErrorVerdict judgeXError(const XErrorFacts& error, unsigned long ownWindow) {
    bool gone = error.errorCode == BadWindow || error.errorCode == BadDrawable;
    if (!gone || ownWindow == 0 || error.resourceId == ownWindow) {
        return XErrorVerdict::Fatal;
    }
    for (int query : windowQueries) {
        if (error.requestCode == query) {
            return XErrorVerdict::Ignore;
        }
    }
    return XErrorVerdict::Fatal;
}
