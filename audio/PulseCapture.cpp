/*
 * Records what the desktop plays from the default monitor source through PulseAudio's threaded
 * main loop, but only while the caller wants it and at least one uncorked sink input plays.
 * `connect` starts the loop and blocks until the context is ready. The ready context subscribes to
 * sink-input events, and each event starts an asynchronous recount whose end calls `review` to
 * open or close the record stream. Mono 16-bit frames reach the `frames` callback on the server's
 * thread. `State` is shared with that thread, so `setWanted` and `disconnect` take the loop's
 * lock.
 */
#include "audio/PulseCapture.h"

#include <pulse/pulseaudio.h>

#include <atomic>
#include <cstring>

namespace q9::audio {

struct PulseCapture::State {
    std::string name;
    Frames frames;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    bool wanted = false;
    int playing = 0; // uncorked sink inputs, counted at the last look
    // Atomic so that `recording()` can read it from another thread without the loop's lock.
    std::atomic<bool> recording{false};

    // All below run on the sound server's thread (or with its lock held).
    void review();
    void recount();
    void startStream();
    void stopStream();
};

namespace {

void contextState(pa_context* c, void* self)
{
    auto* s = static_cast<PulseCapture::State*>(self);
    switch (pa_context_get_state(c)) {
    case PA_CONTEXT_READY:
        pa_context_subscribe(c, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr);
        s->recount();
        // READY also wakes `connect`'s wait, as failure and termination do, so that `connect` sees
        // the new state.
        [[fallthrough]];
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        pa_threaded_mainloop_signal(s->loop, 0);
        break;
    default:
        break;
    }
}

void sinkInputEvent(pa_context*, pa_subscription_event_type_t, uint32_t, void* self)
{
    static_cast<PulseCapture::State*>(self)->recount();
}

void readable(pa_stream* stream, size_t, void* self)
{
    auto* s = static_cast<PulseCapture::State*>(self);
    const void* data = nullptr;
    size_t bytes = 0;
    // Drains every readable fragment in one call; when `data` is null nothing is passed on, but
    // the fragment is still dropped.
    while (pa_stream_readable_size(stream) > 0) {
        if (pa_stream_peek(stream, &data, &bytes) < 0)
            return;
        if (bytes == 0)
            break;
        if (data && s->frames)
            s->frames(static_cast<const int16_t*>(data), bytes / 2, 1);
        pa_stream_drop(stream);
    }
}

} // namespace

void PulseCapture::State::recount()
{
    // Counts the streams that play now; the recording follows. Each listing counts for itself, so
    // two quick changes do not mix their counts.
    struct Listing {
        State* state;
        int counted = 0;
    };
    // The callback owns the listing and deletes it at the end of the list; it is deleted here only
    // when no operation started.
    auto* listing = new Listing{this};
    auto* op = pa_context_get_sink_input_info_list(
        context,
        [](pa_context*, const pa_sink_input_info* info, int eol, void* data) {
            auto* l = static_cast<Listing*>(data);
            if (eol) {
                // A negative `eol` means the listing failed; `playing` then reads 0, so `review`
                // stops any recording.
                l->state->playing = eol > 0 ? l->counted : 0;
                l->state->review();
                delete l;
                return;
            }
            if (info && !info->corked)
                ++l->counted;
        },
        listing);
    if (op)
        pa_operation_unref(op);
    else
        delete listing;
}

void PulseCapture::State::review()
{
    if (wanted && playing > 0)
        startStream();
    else
        stopStream();
}

void PulseCapture::State::startStream()
{
    // Opens at most one stream, and only once the context is ready.
    if (stream || !context || pa_context_get_state(context) != PA_CONTEXT_READY)
        return;
    // One channel: the sound server mixes the desktop's channels down, the lighting wants no more.
    const pa_sample_spec format{PA_SAMPLE_S16LE, 44100, 1};
    stream = pa_stream_new(context, "desktop sound for the lighting", &format, nullptr);
    if (!stream)
        return;
    pa_stream_set_read_callback(stream, readable, this);
    pa_buffer_attr attr;
    // Every field set to all ones asks the server for its default, so only `fragsize` below is
    // chosen.
    std::memset(&attr, 0xFF, sizeof attr);
    // Four blocks' worth of new frames per wake-up (93 ms, under the tenth of a second where sound
    // and light part): a quarter of the wake-ups, and the program's effect still steps every 32 ms.
    attr.fragsize = 4 * 1024 * 2;
    if (pa_stream_connect_record(stream, "@DEFAULT_MONITOR@", &attr, PA_STREAM_ADJUST_LATENCY) < 0) {
        pa_stream_unref(stream);
        stream = nullptr;
        return;
    }
    recording = true;
}

void PulseCapture::State::stopStream()
{
    if (!stream)
        return;
    // Cleared first so that no `readable` call reaches a stream being released.
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
    recording = false;
}

PulseCapture::PulseCapture(std::string clientName, Frames frames) : state_(std::make_unique<State>())
{
    state_->name = std::move(clientName);
    state_->frames = std::move(frames);
}

PulseCapture::~PulseCapture() { disconnect(); }

bool PulseCapture::connect()
{
    State& s = *state_;
    // An existing loop means `connect` already ran; it does nothing more.
    if (s.loop)
        return true;
    s.loop = pa_threaded_mainloop_new();
    if (!s.loop)
        return false;
    pa_threaded_mainloop_lock(s.loop);
    s.context = pa_context_new(pa_threaded_mainloop_get_api(s.loop), s.name.c_str());
    bool ok = s.context != nullptr;
    if (ok) {
        pa_context_set_state_callback(s.context, contextState, &s);
        pa_context_set_subscribe_callback(s.context, sinkInputEvent, &s);
        // The loop starts only after the context began connecting; NOAUTOSPAWN keeps a missing
        // server from being launched.
        ok = pa_context_connect(s.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0 && pa_threaded_mainloop_start(s.loop) >= 0;
    }
    while (ok) {
        const pa_context_state_t st = pa_context_get_state(s.context);
        if (st == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(st)) {
            ok = false;
            break;
        }
        // Releases the lock while it waits; `contextState` signals at READY, FAILED or TERMINATED.
        pa_threaded_mainloop_wait(s.loop);
    }
    pa_threaded_mainloop_unlock(s.loop);
    // Tears down the loop and context that were made before the failure.
    if (!ok)
        disconnect();
    return ok;
}

void PulseCapture::disconnect()
{
    State& s = *state_;
    if (!s.loop)
        return;
    pa_threaded_mainloop_lock(s.loop);
    s.stopStream();
    if (s.context) {
        pa_context_set_state_callback(s.context, nullptr, nullptr);
        pa_context_set_subscribe_callback(s.context, nullptr, nullptr);
        pa_context_disconnect(s.context);
        pa_context_unref(s.context);
        s.context = nullptr;
    }
    pa_threaded_mainloop_unlock(s.loop);
    // Stopped after the unlock, since stopping waits for the loop's thread to end.
    pa_threaded_mainloop_stop(s.loop);
    pa_threaded_mainloop_free(s.loop);
    s.loop = nullptr;
}

void PulseCapture::setWanted(bool wanted)
{
    State& s = *state_;
    // Before `connect` the wish is only stored; the first recount after READY applies it.
    if (!s.loop) {
        s.wanted = wanted;
        return;
    }
    pa_threaded_mainloop_lock(s.loop);
    s.wanted = wanted;
    s.review();
    pa_threaded_mainloop_unlock(s.loop);
}

bool PulseCapture::recording() const { return state_->recording; }

} // namespace q9::audio
