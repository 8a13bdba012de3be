/*
 * Runs real programs to check that exit codes are passed through, a missing program gives -1,
 * ExecuteFile reports success as true, and the executable path, folder and data path agree.
 */
#include "qlib/Process.h"
#include "Platform/System.h"

#include <gtest/gtest.h>

TEST(Shell, RunAndWaitReportsExitCodes)
{
    EXPECT_EQ(RunAndWait("sh", {"-c", "exit 3"}), 3);
    EXPECT_EQ(RunAndWait("/no/such/program", {}), -1);
    EXPECT_TRUE(ExecuteFile("true", {}));
    EXPECT_FALSE(ExecuteFile("false", {}));
    // Arguments reach the program as they are, never through a shell.
    EXPECT_EQ(RunAndWait("test", {"a;b", "=", "a;b"}), 0);
}

TEST(System, ExecutableFolderHoldsData)
{
    EXPECT_FALSE(ExecutablePath().empty());
    EXPECT_EQ(ExecutableFolder().back(), '/');
    EXPECT_EQ(ReadOnlyDataPath("x.lng"), ExecutableFolder() + "x.lng");
}
