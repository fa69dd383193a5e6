/*
 * Computes the next values for the hot keys and wheel, and builds the texts of the caption, status
 * panels and help box. Callers pass the current value in and store the result themselves.
 */
#include "controls/commands.h"

#include <cmath>
#include <cstdint>

#include "platform/sysutils.h"

std::uint32_t HalvedInterval(std::uint32_t interval) {
  // 3 gives 1.5 and rounds to 2, while 5 gives 2.5 and also rounds to 2. 1 gives 0.5 and rounds to
  // 0, which is raised to 1 because a timer with interval 0 never ticks.
  const auto half = static_cast<std::uint32_t>(std::nearbyint(interval / 2.0));
  return half < 1 ? 1 : half;
}

std::uint32_t DoubledInterval(std::uint32_t interval) {
  // 2147483647 still doubles to 4294967294; from 2147483648 on the value is returned unchanged.
  if (interval > UINT32_MAX / 2) return interval;
  return interval * 2;
}

float NearPlaneOut(float nearPlane) { return static_cast<float>(double(nearPlane) + 0.25); }

float NearPlaneIn(float nearPlane) {
  const auto moved = static_cast<float>(double(nearPlane) - 0.25);
  // From 0.25 the step would reach 0, so the value stays at 0.25.
  return moved < 0.25f ? 0.25f : moved;
}

const std::string& HelpText() {
  static const std::string text =
      "H O T   K E Y S:\r\n"
      "1 - depth mode on/off\r\n"
      "2 - decrease cubes size in twice\r\n"
      "3 - increase cubes size in twice\r\n"
      "4 - increase speed of rolling in twice\r\n"
      "5 - decrease speef of rolling in twice\r\n"
      "T - timer turn on/off\r\n"
      "L - lighting on/off\r\n"
      "H - show/hide status bar\r\n"
      "\r\n"
      "Up or Wheel Up - draw nearer cubes\r\n"
      "Down or Wheel Down - move off cubes\r\n"
      "Hold right mouse button for roll up cubes\r\n"
      "\r\n"
      "Esc - close application";
  return text;
}

std::string StatusTitle(bool depth, float cubeSize, float nearPlane) {
  std::string title = depth ? "depthOn = true" : "depthOn = false";
  title += " | size = " + FloatToStr(cubeSize);
  title += " | vNear = " + FloatToStr(nearPlane);
  return title;
}

std::string FpsText(float framesPerSecond) { return "FPS = " + FloatToStr(framesPerSecond); }

std::string TimerText(bool enabled, std::uint32_t interval) {
  return (enabled ? "Timer is On : " : "Timer is Off : ") + IntToStr(interval) + " msec";
}
