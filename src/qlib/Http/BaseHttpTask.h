// TBaseHttpTask: one download as a task for a TTasksThread, retried on later turns when it
// fails; ResultText holds the body (break tags escaped) when it is done.
#pragma once

#include "qlib/Http/HttpRequest.h"
#include "qlib/Thread/Tasks/Task.h"

#include <string>

enum TUrlType { utCommon };

class TBaseHttpTask : public TTask {
public:
    // request belongs to the creator and serves its tasks one after another; requests to
    // makerHost do not keep the connection.
    TBaseHttpTask(THttpRequest& request, std::string url, std::string makerHost, TUrlType urlType = utCommon);

    uint8_t Execute() override;

    static constexpr int MaxAttemptsAfterError = 10;
    static constexpr int MaxAttemptsAfterFailure = 49;

    TUrlType UrlType;
    std::string Url;
    std::string ResultText;  // the body (break tags escaped) once done
    int Attempts = 0;
    bool Succeeded = false;  // the last attempt brought a body
    std::string LastError;

private:
    THttpRequest& FRequest;
    std::string FMakerHost;
};
