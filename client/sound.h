// Event sounds on DirectSound: one buffer per sound number (0..9), made from
// the WAV files the program carries. Module state: one SoundState.
#pragma once
#include <cstddef>
#include <cstdint>

// Start the sound service. Returns 1, or 0 when there is no sound device
// (the client then runs silently: nothing is registered, nothing plays).
int SoundStart();
// Stop every sound, release the buffers and the device.
void SoundEnd();
// 1 while the sound service runs.
int SoundAvailable();

// Register the ten carried sounds 0..9 from the program's resources.
// Returns how many were registered (0 without a sound service).
int RegisterClientSounds();
// Register one sound from a complete WAV file image in memory (PCM only).
// A number in use is freed first. Returns 1, or 0 on failure.
int RegisterSoundData(int sound, const void* data, size_t size);
void FreeSound(int sound);

// Play sound pattern * 5 + event from its beginning, restarting it when it
// still plays. An unregistered sound plays nothing.
void PlayEventSound(int pattern, int event);
// Playing time of a registered sound in milliseconds; 0 for an unregistered number.
uint32_t SoundLengthMs(int sound);
// 1 when the buffer of the sound reports playing (or playing and looping)
// and nothing else; 0 otherwise, also for an unregistered number.
int IsSoundPlaying(int sound);
