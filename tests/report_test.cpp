// The one form of the tools' messages, which editors and CI logs jump to.
#include "report.h"
#include "test_support.h"

#include <gtest/gtest.h>

TEST(Report, EveryMessageNamesTheToolThenThePlace) {
    setToolName("roomwalk-test");
    struct Case {
        Diagnostic diagnostic;
        const char* line;
    };
    const Case cases[] = {
        {{Severity::Error, "map.txt", 12, "Expected: SHININESS = #"},
         "roomwalk-test: map.txt:12: error: Expected: SHININESS = #\n"},
        {{Severity::Warning, "wall.bmp", 0, "compression 1"},
         "roomwalk-test: wall.bmp: warning: compression 1\n"},
        {{Severity::Note, "a b/c.obj", 0, "1 lights left out"},
         "roomwalk-test: a b/c.obj: note: 1 lights left out\n"},
        {{Severity::Error, "", 0, "stopped; nothing written"},
         "roomwalk-test: error: stopped; nothing written\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        printDiagnostic(c.diagnostic);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    }
    testing::internal::CaptureStderr();
    report(Severity::Warning, "m.txt", 3, "surface %d: %s", 7, "zero normal");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "roomwalk-test: m.txt:3: warning: surface 7: zero normal\n");
    Diagnostic longText = errorIn("f", "%s", std::string(5000, 'x').c_str());
    EXPECT_EQ(longText.text.size(), 5000u);
}
