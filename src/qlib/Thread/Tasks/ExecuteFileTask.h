// TExecuteFileTask: a task that runs a program with its parameters and waits for it.
#pragma once

#include "qlib/Thread/Tasks/Task.h"

#include <string>
#include <vector>

class TExecuteFileTask : public TTask {
public:
    TExecuteFileTask(std::string program, std::vector<std::string> parameters)
        : Program(std::move(program)), Parameters(std::move(parameters))
    {
    }

    // Finished either way; Failed tells whether the program ran and succeeded.
    uint8_t Execute() override;

    const std::string Program;
    const std::vector<std::string> Parameters;
    bool Failed = false;
};
