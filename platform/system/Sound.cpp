#include "Sound.h"

#include <alsa/asoundlib.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "WaveFile.h"

namespace win {

namespace {

constexpr unsigned kLatencyMicroseconds = 200000;
constexpr std::size_t kChunkBytes = 64 * 1024;

// ALSA reports a missing card on stderr; for us that is an answer of false.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(IgnoreAlsaError); });
}

snd_pcm_format_t SampleFormat(const WaveFormat& format) {
  switch (format.bitsPerSample) {
    case 8: return SND_PCM_FORMAT_U8;
    case 16: return SND_PCM_FORMAT_S16_LE;
    case 24: return SND_PCM_FORMAT_S24_3LE;
    default: return SND_PCM_FORMAT_S32_LE;
  }
}

struct PcmCloser {
  void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using Pcm = std::unique_ptr<snd_pcm_t, PcmCloser>;

Pcm OpenDevice(const WaveFormat& format) {
  SilenceAlsa();
  snd_pcm_t* raw = nullptr;
  // Opened without blocking, so that a device held by another program is
  // refused at once instead of waited for; writes then block as they play.
  if (snd_pcm_open(&raw, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return nullptr;
  Pcm pcm(raw);
  if (snd_pcm_nonblock(pcm.get(), 0) < 0) return nullptr;
  if (snd_pcm_set_params(pcm.get(), SampleFormat(format), SND_PCM_ACCESS_RW_INTERLEAVED,
                         format.channels, format.samplesPerSecond, 1, kLatencyMicroseconds) < 0) {
    return nullptr;
  }
  return pcm;
}

bool WriteFrames(snd_pcm_t* pcm, const std::byte* data, std::size_t bytes, std::size_t frameBytes) {
  auto frames = static_cast<snd_pcm_uframes_t>(bytes / frameBytes);
  while (frames > 0) {
    const snd_pcm_sframes_t written = snd_pcm_writei(pcm, data, frames);
    if (written < 0) {
      // An underrun or a suspended device recovers; anything else ends it.
      if (snd_pcm_recover(pcm, static_cast<int>(written), 1) < 0) return false;
      continue;
    }
    const auto done = static_cast<snd_pcm_uframes_t>(written);
    data += done * frameBytes;
    frames -= done;
  }
  return true;
}

}  // namespace

bool PlaySound(const std::string& fileName) {
  WaveFile wave(fileName);
  if (!wave.IsValid()) return false;
  const WaveFormat& format = wave.Format();
  const Pcm pcm = OpenDevice(format);
  if (!pcm) return false;
  std::vector<std::byte> buffer(kChunkBytes - kChunkBytes % format.blockAlign);
  for (;;) {
    const std::size_t bytes = wave.ReadFrames(buffer.data(), buffer.size());
    if (bytes == 0) break;
    if (!WriteFrames(pcm.get(), buffer.data(), bytes, format.blockAlign)) return false;
  }
  return snd_pcm_drain(pcm.get()) >= 0;
}

bool MessageBeep() {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (app == nullptr) return false;
  if (app->thread() == QThread::currentThread()) {
    QApplication::beep();
  } else {
    // The bell belongs to the GUI thread; Windows rings it asynchronously too.
    QMetaObject::invokeMethod(app, [] { QApplication::beep(); }, Qt::QueuedConnection);
  }
  return true;
}

}  // namespace win
