// TMediaGraph::TImpl: the pipeline and what its streaming threads share with the owner, for
// the sources that make up the graph (core, disc calls, sinks, introspection).
#pragma once

#include "Platform/Media/DiscNavigator.h"
#include "Platform/Media/EventQueue.h"
#include "Platform/Media/GstHandles.h"
#include "Platform/Media/MediaGraph.h"
#include "Platform/Media/PictureOverlayProbe.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct TMediaGraph::TImpl {
    TElementRef Pipeline;  // set and cleared on the owner's thread under PipelineLock
    mutable std::mutex PipelineLock;
    std::shared_ptr<TEventQueue> Queue = std::make_shared<TEventQueue>();
    TDiscNavigator Disc{Queue};
    std::function<void(const TVideoFrame&)> OnFrame;
    std::atomic<uintptr_t> Window{0};
    std::atomic<int> Ac3Mode{-1};
    // Turns each picture upright by the stream's orientation tag (phone videos); its output
    // is the picture as shown.
    TElementRef Orientation;
    // The overlay drawn over the frames of the film rendered now (its fonts are that film's).
    std::shared_ptr<TPictureOverlayProbe> PictureProbe = std::make_shared<TPictureOverlayProbe>();

    std::mutex Lock;  // guards the fields below
    TElementRef Overlay;
    bool Rendering = false;  // errors belong to the render result, not the queue
    std::string Error;
    bool NotMediaError = false;  // the first error said the type is unknown or wrong
    bool MissingPluginError = false;
    std::vector<std::string> MissingCaps;
    long ReportedState = -1;  // the state the last evStateChange gave

    GstElement* Graph() const { return Pipeline.get(); }

    static GstBusSyncReply OnBusMessage(GstBus*, GstMessage* message, gpointer data);
    void HandleMessage(GstMessage* message);
    void HandleError(GstMessage* message);
    void HandleStateChange(GstMessage* message);
    void HandleMissingPlugin(GstMessage* message);
    void HandlePrepareWindow(GstMessage* message);
    static void OnSourceSetup(GstElement*, GstElement* source, gpointer data);
    static void OnElementAdded(GstBin*, GstBin*, GstElement* element, gpointer data);
    static void OnElementSetup(GstElement*, GstElement* element, gpointer data);

    // Brings the pipeline to paused, collecting errors for the render result; ASYNC when it
    // did not settle within timeoutMs.
    GstStateChangeReturn Preroll(int timeoutMs);
    // Waits until the pipeline settles, an error arrives or timeoutMs pass.
    GstStateChangeReturn WaitSettled(int timeoutMs);
    // A failed state change can be reported before the error message that explains it.
    void AwaitError();
    // Turns the picture by the stream's orientation tag for certain, after a preroll.
    void SettleOrientation(int timeoutMs);
    void SetRendering(bool rendering);
    void Free();
};
