/*
 * Records plays in one process-wide log and passes them on to the installed output. Play and
 * PlayOneShot both end in PlayNonPositional, and the log's mutex guards its entries, total and
 * output pointer.
 */
#include "engine/fx/audio_source.h"

#include <mutex>

#include "engine/core/ring_queue.h"
#include "engine/core/time.h"

namespace engine {

namespace {

struct PlayLog {
    std::mutex mutex;
    RingQueue<PlayedClip> clips;
    std::uint64_t total = 0;
    AudioOutput* output = nullptr;
};

PlayLog& S() {
    static PlayLog log;
    return log;
}

}  // namespace

AudioSource::~AudioSource() = default;

void AudioSource::Play() { PlayNonPositional(mClip, 1.0f); }

void AudioSource::PlayOneShot(const AudioClipPtr& clip, float volume) { PlayNonPositional(clip, volume); }

void AudioSource::PlayNonPositional(const AudioClipPtr& clip, float volume) {
    if (!clip) return;
    PlayLog& log = S();
    AudioOutput* output = nullptr;
    {
        std::lock_guard lock(log.mutex);
        log.clips.push_back(PlayedClip{clip->mName, volume, Time::GameTime()});
        // Trimmed after the push, so the oldest entry goes once there are 257; the total below
        // still counts it.
        if (log.clips.size() > kMaxLogged) log.clips.pop_front();
        ++log.total;
        output = log.output;
    }
    // Called after the lock is released, on a pointer copied under it: std::mutex is not
    // recursive, so an output that calls PlayedClips() from Play would otherwise deadlock.
    if (output) output->Play(*clip, volume);
}

void AudioSource::SetOutput(AudioOutput* output) {
    PlayLog& log = S();
    std::lock_guard lock(log.mutex);
    log.output = output;
}

std::vector<PlayedClip> AudioSource::PlayedClips() {
    PlayLog& log = S();
    std::lock_guard lock(log.mutex);
    std::vector<PlayedClip> out;
    out.reserve(log.clips.size());
    for (std::size_t i = 0; i < log.clips.size(); ++i) out.push_back(log.clips[i]);
    return out;
}

std::uint64_t AudioSource::PlayedCount() {
    PlayLog& log = S();
    std::lock_guard lock(log.mutex);
    return log.total;
}

void AudioSource::ClearPlayed() {
    PlayLog& log = S();
    std::lock_guard lock(log.mutex);
    log.clips.clear();
    // The total restarts with the log, but the installed output stays.
    log.total = 0;
}

}  // namespace engine
