/*
 * Hosts the VST3 plug-in in-process as a DAW would: it builds component and controller from the
 * module, connects them, and serves as their host application, component handler, plug frame and
 * Linux run loop. Every handler call from the plug-in runs under one host lock, which the host's
 * own state calls also take. A call that would re-take the lock on the same thread, or that waits
 * on another thread past a long limit, is counted instead of blocking. play drives process() from
 * a thread paced to the block length while the message loop runs, and openEditor embeds the editor
 * in an X11 window whose screen area tests click.
 */
#include "host/support/LockingHost.h"

#include "host/support/HostMemoryStream.h"
#include "support/MessageLoop.h"
#include "support/XTestInput.h"

#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <chrono>
#include <cstring>

using namespace Steinberg;

namespace
{
/** Far longer than any state call of a test takes, even under the thread sanitizer: a handler
    call from another thread that waits this long is waiting on a deadlock. */
constexpr auto kOtherThreadWaitLimit = std::chrono::seconds (30);

bool sameIid (const TUID a, const TUID b)
{
    return std::memcmp (a, b, sizeof (TUID)) == 0;
}

/** A timer the plug-in registered with the host's run loop. */
class HandlerTimer final : public juce::Timer
{
public:
    // Forwards each JUCE timer tick, which arrives on the message thread, to the plug-in's
    // handler; the handler is held by reference, so unregisterTimer must destroy the timer before
    // the handler goes.
    explicit HandlerTimer (Linux::ITimerHandler& handlerIn) : handler (handlerIn) {}
    void timerCallback() override { handler.onTimer(); }

private:
    Linux::ITimerHandler& handler;
};
} // namespace

//==============================================================================
LockingHost::Lock::Taken LockingHost::Lock::take()
{
    // The lock tells re-entry from contention: the holding thread asking again gets
    // heldByThisThread at once instead of deadlocking, and another thread waits on the condition
    // variable up to the limit.
    std::unique_lock<std::mutex> guard (mutex);

    if (held && holder == std::this_thread::get_id())
        return Taken::heldByThisThread;

    // The predicate guards against spurious wake-ups; on timeout the lock stays with the other
    // thread and nothing here changes.
    if (! released.wait_for (guard, kOtherThreadWaitLimit, [this] { return ! held; }))
        return Taken::timedOut;

    held = true;
    holder = std::this_thread::get_id();
    return Taken::yes;
}

void LockingHost::Lock::give()
{
    {
        const std::lock_guard<std::mutex> guard (mutex);
        held = false;
        holder = {};
    }

    // Notifying after the mutex is released lets a woken waiter take it at once; all waiters wake,
    // and the held check lets only the first to get the mutex claim the lock.
    released.notify_all();
}

template <typename Fn>
tresult LockingHost::underLock (Fn&& call)
{
    // On re-entry or timeout the body is skipped, the matching counter grows and kResultFalse is
    // returned; only a call that got the lock runs and answers kResultOk.
    switch (lock.take())
    {
        case Lock::Taken::heldByThisThread: ++reentrant; return kResultFalse;
        case Lock::Taken::timedOut:         ++timedOut;  return kResultFalse;
        case Lock::Taken::yes:              break;
    }

    call();
    lock.give();
    return kResultOk;
}

//==============================================================================
LockingHost::LockingHost (double sampleRate, int blockSizeIn, std::optional<double> projectMonitor)
    : rate (sampleRate), blockSize (blockSizeIn)
{
    // Any failure in this chain returns before ready is set; whatever was created is released by
    // the destructor, which checks each pointer for null.
    TUID componentClass {}, controllerClass {};

    if (! module.findClass ("Audio Module Class", componentClass)
        || module.factory->createInstance (componentClass, Vst::IComponent_iid, reinterpret_cast<void**> (&component)) != kResultOk
        || component->initialize (static_cast<Vst::IHostApplication*> (this)) != kResultOk
        || component->getControllerClassId (controllerClass) != kResultOk
        || module.factory->createInstance (controllerClass, Vst::IEditController_iid, reinterpret_cast<void**> (&controller)) != kResultOk
        || controller->initialize (static_cast<Vst::IHostApplication*> (this)) != kResultOk
        || component->queryInterface (Vst::IAudioProcessor_iid, reinterpret_cast<void**> (&processor)) != kResultOk)
        return;

    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;

    // Each side is connected to the other so component and controller can message each other;
    // either query may fail, and each pointer that was obtained is released afterwards.
    if (component->queryInterface (Vst::IConnectionPoint_iid, reinterpret_cast<void**> (&componentPoint)) == kResultOk
        && controller->queryInterface (Vst::IConnectionPoint_iid, reinterpret_cast<void**> (&controllerPoint)) == kResultOk)
    {
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);
    }

    if (componentPoint != nullptr) componentPoint->release();
    if (controllerPoint != nullptr) controllerPoint->release();

    // Zero means no parameter titled Monitor was found, which makes ready false below.
    monitorId = findMonitorParameter();
    controller->setComponentHandler (this);

    // As a DAW does on instantiation: the controller learns the component's state. Opening a
    // project, the DAW then shows the project's values on its controls, under its lock.
    HostMemoryStream initial;
    component->getState (&initial);
    // The state is written from the start, so it must be rewound before the controller reads it.
    initial.seek (0, IBStream::kIBSeekSet, nullptr);

    // Held across setComponentState as a DAW does, so a handler call the controller makes from
    // inside it on this thread is counted as reentrant.
    if (lock.take() != Lock::Taken::yes)
        return;

    controller->setComponentState (&initial);
    // A project's stored value, when given, takes the place of the controller's own.
    hostMonitor = projectMonitor.value_or (controller->getParamNormalized (monitorId));
    lock.give();

    // Realtime, 32-bit float, with the same block size and rate that play() uses; the main input
    // and output buses are switched on before activation.
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockSize, sampleRate };
    ready = processor->setupProcessing (setup) == kResultOk
         && component->activateBus (Vst::kAudio, Vst::kInput, 0, true) == kResultOk
         && component->activateBus (Vst::kAudio, Vst::kOutput, 0, true) == kResultOk
         && component->setActive (true) == kResultOk
         && monitorId != 0;
    processor->setProcessing (true);
}

LockingHost::~LockingHost()
{
    // Teardown runs in reverse: editor closed first, then processing stopped, then controller and
    // component terminated.
    closeEditor();

    if (processor != nullptr)
    {
        processor->setProcessing (false);
        component->setActive (false);
        processor->release();
    }

    if (controller != nullptr)
    {
        // While no window is open the plug-in calls the handler from a message thread of its
        // own, and every such call runs under the host's lock: taking the lock once here orders
        // the handler's last use before the host lets it go, as a DAW's own teardown does.
        if (lock.take() == Lock::Taken::yes)
            lock.give();

        // Done after the lock round trip above, so no handler call is still running when the
        // handler is withdrawn.
        controller->setComponentHandler (nullptr);
        controller->terminate();
        controller->release();
    }

    if (component != nullptr)
    {
        component->terminate();
        component->release();
    }
}

Vst::ParamID LockingHost::findMonitorParameter() const
{
    // Returns the id of the first parameter whose UTF-16 title is exactly "Monitor", or 0 if none
    // is.
    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};

        if (controller->getParameterInfo (i, info) == kResultOk
            && juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title))) == "Monitor")
            return info.id;
    }

    return 0;
}

tresult LockingHost::loadPreset (const juce::MemoryBlock& componentState)
{
    // The host's own call, on its own thread: it waits for a handler call of another thread to
    // end, and nothing holds the lock for long.
    if (lock.take() != Lock::Taken::yes)
        return kResultFalse;

    // Two streams over separate copies of the same bytes, each starting at 0, so the controller
    // reads the state from its start after the component has read through its own.
    HostMemoryStream forComponent (componentState), forController (componentState);
    const auto result = component->setState (&forComponent);
    // The controller's result is ignored; only the component's decides the returned value.
    controller->setComponentState (&forController);

    lock.give();
    return result;
}

void LockingHost::play (int milliseconds)
{
    // The transport plays for the given time and then stays stopped for kStoppedMs while blocks
    // keep coming, so the plug-in also sees the stop.
    constexpr int kStoppedMs = 300;
    std::atomic<bool> playing { true }, running { true };

    // The audio thread feeds silence and discards the output; only the transport state and
    // position change between blocks.
    std::thread audio ([this, &playing, &running]
    {
        juce::AudioBuffer<float> input (2, blockSize), output (2, blockSize);
        input.clear();
        float* inputs[] = { input.getWritePointer (0), input.getWritePointer (1) };
        float* outputs[] = { output.getWritePointer (0), output.getWritePointer (1) };
        Vst::AudioBusBuffers inputBus, outputBus;
        inputBus.numChannels = outputBus.numChannels = 2;
        inputBus.channelBuffers32 = inputs;
        outputBus.channelBuffers32 = outputs;

        Vst::ProcessContext context {};
        context.sampleRate = rate;
        context.state = Vst::ProcessContext::kTempoValid;
        context.tempo = 120.0;

        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockSize;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
        data.processContext = &context;

        // Blocks are paced against an absolute schedule, so one late block does not delay the
        // rest; 512 samples at 48 kHz gives about 10.7 ms per block.
        const auto blockDuration = std::chrono::duration<double> ((double) blockSize / rate);
        auto next = std::chrono::steady_clock::now();

        while (running.load())
        {
            if (playing.load())
            {
                context.state |= Vst::ProcessContext::kPlaying;
                // Position grows by one block per playing block before process, so the first block
                // reports blockSize, and it holds while stopped.
                context.projectTimeSamples += blockSize;
            }
            else
            {
                context.state &= ~Vst::ProcessContext::kPlaying;
            }

            processor->process (data);
            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockDuration);
            std::this_thread::sleep_until (next);
        }
    });

    // This thread runs the message loop meanwhile, so timers and fd callbacks registered with the
    // host are served during playback.
    MessagePump::runFor (milliseconds);
    playing = false;
    MessagePump::runFor (kStoppedMs);
    running = false;
    // The thread refers to the local atomics playing and running, so it must be joined before they
    // go out of scope.
    audio.join();
}

juce::MemoryBlock LockingHost::savedState()
{
    HostMemoryStream stream;
    // Not taken under the lock, unlike loadPreset.
    component->getState (&stream);
    return stream.getData();
}

double LockingHost::pluginMonitorValue() const
{
    return controller->getParamNormalized (monitorId);
}

//==============================================================================
bool LockingHost::openEditor()
{
    // Opening again while a view exists changes nothing and reports success.
    if (view != nullptr)
        return true;

    view = controller->createView (Vst::ViewType::kEditor);

    if (view == nullptr)
        return false;

    ViewRect size {};

    // Only X11 embedding is used; on any failure closeEditor tears down the partial view so a
    // later call starts afresh.
    if (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue
        || view->setFrame (this) != kResultOk
        || view->getSize (&size) != kResultOk)
    {
        closeEditor();
        return false;
    }

    // The content takes the view's size and the window is resized to it before it is shown, since
    // only a visible window has the native peer the view attaches to.
    editorArea.setSize (size.getWidth(), size.getHeight());
    window.setUsingNativeTitleBar (true);
    window.setContentNonOwned (&editorArea, true);
    window.setVisible (true);

    auto* peer = window.getPeer();

    if (peer == nullptr || view->attached (peer->getNativeHandle(), kPlatformTypeX11EmbedWindowID) != kResultOk)
    {
        closeEditor();
        return false;
    }

    return true;
}

void LockingHost::closeEditor()
{
    if (view != nullptr)
    {
        // The view is told it is detached before its frame is withdrawn and it is released;
        // nulling it makes a second call only hide the window.
        view->removed();
        view->setFrame (nullptr);
        view->release();
        view = nullptr;
    }

    window.clearContentComponent();
    window.setVisible (false);
}

juce::Rectangle<int> LockingHost::editorScreenArea() const
{
    auto* peer = window.getPeer();

    if (view == nullptr || peer == nullptr)
        return {};

    // The editor fills the window's client area from its top left, so its local bounds shifted by
    // the client area's screen position give where to click.
    const auto client = XTestInput::windowArea ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle());
    return editorArea.getLocalBounds() + client.getPosition();
}

//==============================================================================
tresult PLUGIN_API LockingHost::queryInterface (const TUID iid, void** obj)
{
    // Every interface is this same object cast to the requested base; FUnknown maps through
    // IHostApplication.
    if (sameIid (iid, FUnknown_iid) || sameIid (iid, Vst::IHostApplication_iid))
        *obj = static_cast<Vst::IHostApplication*> (this);
    else if (sameIid (iid, Vst::IComponentHandler_iid))
        *obj = static_cast<Vst::IComponentHandler*> (this);
    else if (sameIid (iid, Vst::IComponentHandler2_iid))
        *obj = static_cast<Vst::IComponentHandler2*> (this);
    else if (sameIid (iid, IPlugFrame_iid))
        *obj = static_cast<IPlugFrame*> (this);
    else if (sameIid (iid, Linux::IRunLoop_iid))
        *obj = static_cast<Linux::IRunLoop*> (this);
    else
    {
        *obj = nullptr;
        return kNoInterface;
    }

    return kResultOk;
}

tresult PLUGIN_API LockingHost::getName (Vst::String128 name)
{
    const juce::String text ("Locking test host");
    const auto utf16 = text.toUTF16();
    // Copies the characters plus the terminating zero, one char16 beyond their bytes; the name
    // must fit String128's 128 units.
    std::memcpy (name, utf16.getAddress(), (size_t) (juce::CharPointer_UTF16::getBytesRequiredFor (utf16) + sizeof (char16)));
    return kResultOk;
}

tresult PLUGIN_API LockingHost::createInstance (TUID, TUID, void** obj)
{
    *obj = nullptr;
    return kNotImplemented;
}

tresult PLUGIN_API LockingHost::beginEdit (Vst::ParamID)
{
    // beginEdit and endEdit only take and give the lock, so their reentrant or timed-out calls are
    // counted like any other.
    return underLock ([] {});
}

tresult PLUGIN_API LockingHost::performEdit (Vst::ParamID id, Vst::ParamValue value)
{
    return underLock ([&] {
        // Only the Monitor parameter is mirrored into hostMonitor.
        if (id == monitorId)
            hostMonitor = value;
    });
}

tresult PLUGIN_API LockingHost::endEdit (Vst::ParamID)
{
    return underLock ([] {});
}

tresult PLUGIN_API LockingHost::restartComponent (int32 flags)
{
    return underLock ([&] {
        // On kParamValuesChanged the host rereads Monitor from the controller as a DAW refreshes
        // its controls, and it does so while holding the lock.
        if ((flags & Vst::kParamValuesChanged) != 0)
            hostMonitor = controller->getParamNormalized (monitorId);
    });
}

tresult PLUGIN_API LockingHost::setDirty (TBool state)
{
    return underLock ([&] {
        // Only marking dirty is counted; clearing the flag still takes the lock.
        if (! state)
            return;

        ++dirty;

        // dirtyOffMessageThread counts the dirty marks made from a thread other than JUCE's
        // message thread.
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++dirtyOffMessageThread;
    });
}

tresult PLUGIN_API LockingHost::resizeView (IPlugView* resized, ViewRect* newSize)
{
    // Only the open view may resize; the content takes the new size first, and the view's onSize
    // result becomes the reply.
    if (resized != view || newSize == nullptr)
        return kInvalidArgument;

    editorArea.setSize (newSize->getWidth(), newSize->getHeight());
    return view->onSize (newSize);
}

tresult PLUGIN_API LockingHost::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr)
        return kInvalidArgument;

    // A multimap, so one handler may register several descriptors; each ready descriptor calls the
    // handler back on the JUCE event loop with that descriptor.
    eventHandlers.emplace (handler, fd);
    juce::LinuxEventLoop::registerFdCallback (fd, [handler] (int readyFd) { handler->onFDIsSet (readyFd); });
    return kResultOk;
}

tresult PLUGIN_API LockingHost::unregisterEventHandler (Linux::IEventHandler* handler)
{
    // Unregistering a handler drops every descriptor it registered, and an unknown handler changes
    // nothing.
    const auto [first, last] = eventHandlers.equal_range (handler);

    for (auto it = first; it != last; ++it)
        juce::LinuxEventLoop::unregisterFdCallback (it->second);

    eventHandlers.erase (first, last);
    return kResultOk;
}

tresult PLUGIN_API LockingHost::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    if (handler == nullptr)
        return kInvalidArgument;

    auto timer = std::make_unique<HandlerTimer> (*handler);
    timer->startTimer ((int) milliseconds);
    // Registering the same handler again replaces its timer, and destroying the old one stops it.
    timers[handler] = std::move (timer);
    return kResultOk;
}

tresult PLUGIN_API LockingHost::unregisterTimer (Linux::ITimerHandler* handler)
{
    // Destroying the HandlerTimer stops it; an unknown handler is ignored and still answers
    // kResultOk.
    timers.erase (handler);
    return kResultOk;
}
