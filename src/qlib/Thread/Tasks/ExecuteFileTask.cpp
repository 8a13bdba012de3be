// TExecuteFileTask: a task that runs a program and waits for it.
#include "qlib/Thread/Tasks/ExecuteFileTask.h"

#include "qlib/Process.h"

uint8_t TExecuteFileTask::Execute()
{
    try {
        Failed = !ExecuteFile(Program, Parameters);
        return tcDone;
    } catch (...) {
        return tcFailed;
    }
}
