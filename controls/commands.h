// Pure pieces of the hot keys and the status display.
#pragma once

#include <cstdint>
#include <string>

// Half the animation interval (ms), rounded to nearest with ties to even,
// never below 1.
std::uint32_t HalvedInterval(std::uint32_t interval);
// Twice the interval (ms); an interval whose double would not fit in 32 bits
// stays as it is rather than wrapping to a short one.
std::uint32_t DoubledInterval(std::uint32_t interval);

// The near plane one step (0.25 model units) further from the eye, with no
// upper limit, or nearer to it, never below 0.25.
float NearPlaneOut(float nearPlane);
float NearPlaneIn(float nearPlane);

// The help box text: lines joined by CR LF.
const std::string& HelpText();

// "depthOn = false | size = 0.03125 | vNear = 2.75"
std::string StatusTitle(bool depth, float cubeSize, float nearPlane);
// "FPS = 63.9360656738281"
std::string FpsText(float framesPerSecond);
// "Timer is On : 12 msec"
std::string TimerText(bool enabled, std::uint32_t interval);
