/*
 * Runs one download through a THttpRequest shared with other tasks. Each Execute call resets the
 * request's headers and sends again. It answers tcWait to be tried on a later turn, or tcDone when
 * finished. A thrown error is retried until Attempts passes MaxAttemptsAfterError, an unsuccessful
 * send until it passes MaxAttemptsAfterFailure. On success, ResultText holds the body with break
 * tags escaped.
 */
#include "qlib/Http/BaseHttpTask.h"

#include "qlib/Http/HttpUrl.h"
#include "qlib/Xml/XmlDocument.h"

#include <exception>

TBaseHttpTask::TBaseHttpTask(THttpRequest& request, std::string url, std::string makerHost, TUrlType urlType)
    : UrlType(urlType), Url(std::move(url)), FRequest(request), FMakerHost(std::move(makerHost))
{
}

uint8_t TBaseHttpTask::Execute()
{
    ++Attempts;
    THttpOutputData& data = FRequest.OutputData;
    // The request is shared, so every header a previous task may have set is reset here.
    data.Values[THttpOutputData::hConnection] = "keep-alive";
    data.PostData.clear();
    data.Values[THttpOutputData::hContentType].clear();
    data.Values[THttpOutputData::hAcceptEncoding] = "gzip,deflate,sdch";
    data.Values[THttpOutputData::hAcceptLanguage] = "en,en-us;q=0.7";
    data.Enabled = THttpOutputData::DefaultEnabled;
    data.Version = "1.1";
    try {
        Succeeded = FRequest.SendUrlRequest(Url, true);
        if (!FMakerHost.empty() && SplitHttpUrl(Url, "").Host == FMakerHost)
            FRequest.Close();
    } catch (const std::exception& error) {
        LastError = error.what();
        FRequest.Close();
        Succeeded = false;
        // With the limit at 10, the eleventh throw ends the task with ResultText cleared.
        if (Attempts <= MaxAttemptsAfterError)
            return tcWait;
        ResultText.clear();
        return tcDone;
    }
    if (!Succeeded) {
        if (Attempts <= MaxAttemptsAfterFailure) {
            FRequest.Close();
            return tcWait;
        }
        return tcDone;
    }
    ResultText = EscapeBreakTags(FRequest.Buffer.AsString());
    return tcDone;
}
