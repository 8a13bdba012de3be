/*
 * Checks that trace lines go to the file named by QORVA_TRACE, printf-formatted with a newline
 * added, and are dropped while that variable is unset.
 */
#include "qlib/Trace.h"
#include "qlib/FileTools.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

TEST(Trace, WritesOnlyWhenNamed)
{
    TempFolder folder;
    unsetenv("QORVA_TRACE");
    TraceLine("discarded");
    setenv("QORVA_TRACE", (folder / "trace.log").c_str(), 1);
    TraceFormat("[TPriorityTSList.GetAll] in Thread $%.4x - Timeout", 0x1a);
    unsetenv("QORVA_TRACE");
    EXPECT_EQ(ReadFileBytes(folder / "trace.log").value(),
              "[TPriorityTSList.GetAll] in Thread $001a - Timeout\n");
}
