// Links between the audio modules of media/ (mixer, OpenAL, services); not
// part of the public interface.
#pragma once
#include <memory>
#include <vector>

#include "media/sound/audio.h"

namespace media::audio_internal {

// ---- audio_mixer.cpp: FreeMixer ------------------------------------------------

// A FreeMixer back end on the SDL audio device. sdl_driver names the SDL audio
// driver ("" = SDL's own choice); null when the device does not open.
std::unique_ptr<TAudioDriver> StartDeviceMixer(const Str& name, const Str& sdl_driver);
// A FreeMixer without a device: the capture mixer of the headless back end.
std::unique_ptr<TAudioDriver> StartCaptureMixer(const Str& name);
// The capture mixer behind a driver, or false when it is not one.
bool MixCapture(TAudioDriver* driver, float* out, int frames);
int CaptureActiveVoices(TAudioDriver* driver);
// Buffer size and rate of a device mixer (0 for other drivers).
int DeviceBufferFrames(TAudioDriver* driver);
int DeviceRate(TAudioDriver* driver);

// ---- audio_openal.cpp: OpenAL loaded at run time --------------------------------

bool OpenALLoad();
std::vector<Str> OpenALDeviceNames();
// device "" opens the default device. Null when it does not open.
std::unique_ptr<TAudioDriver> StartOpenAL(const Str& name, const Str& device);

// ---- audio_services.cpp ----------------------------------------------------------

// Records a channel release for capture::Releases().
void LogRelease(const Str& sound, float volume, float pan, float rate);

}  // namespace media::audio_internal
