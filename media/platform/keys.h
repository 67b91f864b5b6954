// Key codes: the virtual-key numbers that the input functions, the control
// bindings in Setup.ini and every screen use. The scancode table in input.cpp
// maps the platform's keys onto them; codes run 1-255.
#pragma once

namespace media::key {

constexpr int Backspace = 8;
constexpr int Tab = 9;
constexpr int Enter = 13;  // either Return key
constexpr int Pause = 19;
constexpr int CapsLock = 20;
constexpr int Escape = 27;
constexpr int Space = 32;
constexpr int PageUp = 33, PageDown = 34, End = 35, Home = 36;
constexpr int Left = 37, Up = 38, Right = 39, Down = 40;
constexpr int Insert = 45, Delete = 46;
constexpr int Digit0 = 48;  // Digit0 + n for the digit n on the main block
constexpr int Digit1 = 49, Digit2 = 50, Digit3 = 51;
constexpr int A = 65;  // A + n for the n-th letter
constexpr int C = 67, V = 86, X = 88, Z = 90;
constexpr int Keypad0 = 96;  // Keypad0 + n for the keypad digit n
constexpr int F1 = 112;      // F1 + n - 1 for Fn, up to F12
constexpr int F2 = 113, F3 = 114, F4 = 115, F11 = 122, F12 = 123;
constexpr int LeftShift = 160, RightShift = 161;
constexpr int LeftCtrl = 162, RightCtrl = 163;
constexpr int LeftAlt = 164, RightAlt = 165;

}  // namespace media::key
