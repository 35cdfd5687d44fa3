#pragma once

#include "host/support/LoadedModule.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

/**
    The built bundle in a VST3 host of the test's own that guards the plug-in with a lock, as
    Ardour 7.3 does: the host holds its lock across both state calls of a preset load
    (IComponent::setState, then IEditController::setComponentState with the same bytes), and each
    call the plug-in makes into the host's component handler (restartComponent, performEdit,
    beginEdit, endEdit, setDirty) takes the same lock. The lock is not recursive. A handler call
    made from inside the host's own state call, on the thread that holds the lock, is where a real
    host waits for ever; here it is refused at once and counted, so that a test fails instead of
    hanging. A call from another thread waits for the lock, a bounded time.

    The host learns the plug-in's "Monitor" value the way a DAW does: from performEdit, and by
    reading it back from the edit controller when the plug-in restarts the component with changed
    parameter values.

    The host counts the plug-in's setDirty (true), by which a plug-in says that its state changed
    outside any parameter and the project needs saving, and where each came from.

    The plug-in's window, when opened, is embedded in a window of the host's, and the plug-in's
    events are run through the host's run loop (the test's message loop), as a Linux DAW runs them.
    Message thread (the test's main thread), apart from the handler calls, which come on whatever
    thread the plug-in makes them.
*/
class LockingHost final : public Steinberg::Vst::IHostApplication,
                          public Steinberg::Vst::IComponentHandler,
                          public Steinberg::Vst::IComponentHandler2,
                          public Steinberg::IPlugFrame,
                          public Steinberg::Linux::IRunLoop
{
public:
    /** Creates the plug-in's component and edit controller, connects them, hands the controller
        the fresh component's state, prepares and activates the component; `isReady` tells
        whether all of it worked. With `projectMonitor`, the host opens a project: right after
        handing over the fresh state, under its lock, its "Monitor" control takes the project's
        value (before the plug-in gets the project's state, which is the caller's to load). */
    LockingHost (double sampleRate, int blockSize, std::optional<double> projectMonitor = {});
    ~LockingHost();

    bool isReady() const noexcept { return ready; }

    /** Loads a preset's component state as the DAW does, under its lock: the component's
        setState, then the controller's setComponentState with the same bytes. Returns what
        setState returned. */
    Steinberg::tresult loadPreset (const juce::MemoryBlock& componentState);

    /** The component's state, as the host saves it into a preset or a project. */
    juce::MemoryBlock savedState();

    /** Opens the plug-in's editor in the host's window; false when there is none. */
    bool openEditor();
    void closeEditor();

    /** Where the plug-in's editor lies on the screen. */
    juce::Rectangle<int> editorScreenArea() const;

    /** "Monitor" as the host last learned it; NaN before it learned anything. */
    double hostMonitorValue() const noexcept { return hostMonitor.load(); }

    /** "Monitor" as the plug-in's edit controller reports it now. */
    double pluginMonitorValue() const;

    /** Handler calls made from inside the host's own call, on the thread that held the lock:
        each one would have hung the DAW. */
    int reentrantCalls() const noexcept { return reentrant.load(); }

    /** Handler calls from another thread that could not get the lock in time. */
    int timedOutCalls() const noexcept { return timedOut.load(); }

    /** The plug-in's setDirty (true) calls that the host took (not those refused from inside
        its own call, which reentrantCalls counts). */
    int dirtyNotices() const noexcept { return dirty.load(); }

    /** Of those, the ones that came on another thread than the message thread. */
    int dirtyNoticesOffMessageThread() const noexcept { return dirtyOffMessageThread.load(); }

    /** Plays the host's transport for a time: a thread of the host's, standing in for its audio
        thread, calls process at about real time with the transport playing (silent input),
        then for a moment with it stopped, while the message loop turns. */
    void play (int milliseconds);

    //==============================================================================
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance (Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override;

    Steinberg::tresult PLUGIN_API setDirty (Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API requestOpenEditor (Steinberg::FIDString) override { return Steinberg::kNotImplemented; }
    Steinberg::tresult PLUGIN_API startGroupEdit() override { return Steinberg::kNotImplemented; }
    Steinberg::tresult PLUGIN_API finishGroupEdit() override { return Steinberg::kNotImplemented; }

    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler, Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;

private:
    /** The DAW's own lock: not recursive, and it knows which thread holds it. */
    class Lock
    {
    public:
        enum class Taken { yes, heldByThisThread, timedOut };

        Taken take();
        void give();

    private:
        std::mutex mutex;
        std::condition_variable released;
        bool held = false;
        std::thread::id holder;
    };

    /** Runs a handler call under the host's lock; refused (and counted) when it cannot take it. */
    template <typename Fn>
    Steinberg::tresult underLock (Fn&& call);

    Steinberg::Vst::ParamID findMonitorParameter() const;

    LoadedModule module;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    std::atomic<Steinberg::Vst::ParamID> monitorId { 0 };
    bool ready = false;

    Lock lock;
    std::atomic<double> hostMonitor { std::numeric_limits<double>::quiet_NaN() };
    std::atomic<int> reentrant { 0 }, timedOut { 0 };
    std::atomic<int> dirty { 0 }, dirtyOffMessageThread { 0 };
    const double rate;
    const int blockSize;

    juce::DocumentWindow window { "Audio-Kalvorin in a locking host", juce::Colours::black, 0 };
    juce::Component editorArea;
    Steinberg::IPlugView* view = nullptr;
    std::multimap<Steinberg::Linux::IEventHandler*, int> eventHandlers;
    std::map<Steinberg::Linux::ITimerHandler*, std::unique_ptr<juce::Timer>> timers;

    JUCE_DECLARE_NON_COPYABLE (LockingHost)
};
