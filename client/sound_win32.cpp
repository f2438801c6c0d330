// Event sounds on DirectSound: one secondary buffer per sound number.
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <dsound.h>

#include <cstring>

#include "assets.h"
#include "look.h"
#include "scoped_win32.h"
#include "sound.h"

namespace {

constexpr int kSoundSlots = 10;

struct SoundState {
    ComRef<IDirectSound> device;
    ComRef<IDirectSoundBuffer> buffers[kSoundSlots];
    uint32_t lengthMs[kSoundSlots] = {};
};
SoundState g_sound;

// Sound numbers index the ten slots; every function here ignores a number outside 0..9.
bool ValidSound(int n) { return n >= 0 && n < kSoundSlots; }

// The "fmt " and "data" chunks of a RIFF WAVE file image.
bool ParseWave(const unsigned char* p, size_t size, WAVEFORMATEX* format, const unsigned char** data, DWORD* dataBytes)
{
    // A file image needs the 12-byte RIFF/WAVE head before its first chunk.
    if (size < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return false;
    bool haveFormat = false;
    *data = nullptr;
    size_t at = 12;
    while (at + 8 <= size) {
        DWORD len;
        std::memcpy(&len, p + at + 4, 4);
        const unsigned char* body = p + at + 8;
        size_t room = size - at - 8;
        // A chunk claiming more than the image holds is cut to what is left, so no read goes past
        // size.
        if (len > room) len = static_cast<DWORD>(room);
        if (std::memcmp(p + at, "fmt ", 4) == 0 && len >= 16) {
            std::memset(format, 0, sizeof *format);
            // Only the 16-byte PCM part of the format is copied; cbSize and any extension stay
            // zero from the memset.
            std::memcpy(format, body, 16);
            haveFormat = true;
        } else if (std::memcmp(p + at, "data", 4) == 0) {
            *data = body;
            *dataBytes = len;
        }
        // A chunk of odd length is followed by one pad byte: a 5-byte chunk at 12 moves the walk
        // to 12 + 8 + 5 + 1 = 26.
        at += 8 + static_cast<size_t>(len) + (len & 1);
    }
    // When a kind of chunk appears more than once, the last one counts.
    return haveFormat && *data && format->wFormatTag == WAVE_FORMAT_PCM && *dataBytes > 0;
}

}  // namespace

int SoundStart()
{
    // A second start keeps the existing device.
    if (g_sound.device) return 1;
    if (FAILED(DirectSoundCreate(nullptr, g_sound.device.Out(), nullptr)) || !g_sound.device ||
        FAILED(g_sound.device->SetCooperativeLevel(GetDesktopWindow(), DSSCL_NORMAL))) {
        // Drops a device that was created before a failed SetCooperativeLevel, so SoundAvailable
        // reports 0.
        g_sound.device.Reset();
        return 0;
    }
    return 1;
}

void SoundEnd()
{
    // Buffers are released before the device they came from.
    for (int n = 0; n < kSoundSlots; ++n) FreeSound(n);
    g_sound.device.Reset();
}

int SoundAvailable() { return g_sound.device ? 1 : 0; }

void FreeSound(int sound)
{
    if (!ValidSound(sound) || !g_sound.buffers[sound]) return;
    g_sound.buffers[sound]->Stop();
    g_sound.buffers[sound].Reset();
    g_sound.lengthMs[sound] = 0;
}

int RegisterSoundData(int sound, const void* data, size_t size)
{
    if (!ValidSound(sound) || !g_sound.device || !data) return 0;
    FreeSound(sound);
    WAVEFORMATEX format;
    const unsigned char* samples = nullptr;
    DWORD bytes = 0;
    if (!ParseWave(static_cast<const unsigned char*>(data), size, &format, &samples, &bytes)) return 0;
    DSBUFFERDESC desc = {};
    desc.dwSize = sizeof desc;
    // Global focus keeps the sounds audible while another application has the focus.
    desc.dwFlags = DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = &format;
    // The slot is empty (freed above); it keeps the buffer only once it is filled.
    ComRef<IDirectSoundBuffer>& buffer = g_sound.buffers[sound];
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    if (FAILED(g_sound.device->CreateSoundBuffer(&desc, buffer.Out(), nullptr)) || !buffer ||
        FAILED(buffer->Lock(0, bytes, &p1, &n1, &p2, &n2, 0))) {
        buffer.Reset();
        return 0;
    }
    // The lock covers the whole buffer from offset 0; the samples fill p1 and, if the device
    // splits the lock, continue into p2.
    std::memcpy(p1, samples, n1);
    if (p2) std::memcpy(p2, samples + n1, n2);
    // The length below rounds up: 22050 bytes at 44100 bytes per second give (22050000 + 44099) /
    // 44100 = 500 ms, and a single byte gives 1 ms; a format with no byte rate keeps the 0 that
    // FreeSound set.
    buffer->Unlock(p1, n1, p2, n2);
    // Rounded up: the exit waits for the sound no shorter than it plays.
    if (format.nAvgBytesPerSec > 0)
        g_sound.lengthMs[sound] = static_cast<uint32_t>(
            (static_cast<uint64_t>(bytes) * 1000 + format.nAvgBytesPerSec - 1) / format.nAvgBytesPerSec);
    return 1;
}

int RegisterClientSounds()
{
    if (!g_sound.device) return 0;
    int count = 0;
    for (const SoundAsset& a : kSoundAssets) {
        size_t size = 0;
        // Each sound's resource number is kSoundResourceBase plus its sound number; a missing
        // resource or a failed registration adds nothing to the count.
        const void* data = CarriedFile(kSoundResourceBase + a.number, &size);
        if (data) count += RegisterSoundData(a.number, data, size);
    }
    return count;
}

void PlayEventSound(int pattern, int event)
{
    int n = SoundNumber(pattern, event);
    if (!ValidSound(n) || !g_sound.buffers[n]) return;
    IDirectSoundBuffer* b = g_sound.buffers[n].Get();
    // Stopping and rewinding first makes a sound that still plays start again from its beginning.
    b->Stop();
    b->SetCurrentPosition(0);
    b->Play(0, 0, 0);
}

uint32_t SoundLengthMs(int sound) { return ValidSound(sound) ? g_sound.lengthMs[sound] : 0; }

int IsSoundPlaying(int sound)
{
    if (!ValidSound(sound) || !g_sound.buffers[sound]) return 0;
    DWORD status = 0;
    if (FAILED(g_sound.buffers[sound]->GetStatus(&status))) return 0;
    // Any other flag in the status, such as a lost buffer, fails the exact comparison and gives 0.
    return status == DSBSTATUS_PLAYING || status == (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING) ? 1 : 0;
}
