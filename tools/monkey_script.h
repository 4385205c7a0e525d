// Random varo10-sim scripts, the same for the same seed on every machine: taps, holds and long
// presses of every key the window knows, waits, walks through the menus to a random page, and
// protocol changes on the model page. Used by tools/monkey_script.cpp and the monkey test.
#pragma once

#include <cstdint>
#include <string>

namespace monkey {

// A small generator of its own: the standard distributions differ between libraries, and a seed
// must give the same script everywhere.
class Rng {
  public:
    explicit Rng(uint32_t seed) : s_(seed * 2654435761u + 0x9E3779B9u) {}
    uint32_t next() {
        // xorshift32; never zero since the state never is.
        s_ = s_ ? s_ : 1;
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    uint32_t below(uint32_t n) { return n ? next() % n : 0; }
    uint32_t range(uint32_t lo, uint32_t hi) { return lo + below(hi - lo + 1); }

  private:
    uint32_t s_;
};

// A script of about `virtual_ms` milliseconds of virtual time (it may run a little over).
inline std::string make_script(uint32_t seed, uint32_t virtual_ms) {
    static const char *const nav[] = {"Left", "Right", "Up", "Down", "Return", "Escape"};
    // Down, Right and Return come more often: they are what walks into lists and pages.
    static const char *const nav_biased[] = {"Left",   "Right", "Right", "Up",     "Down",  "Down",
                                             "Down",   "Return", "Return", "Escape"};
    static const char *const sticks[] = {"r", "f", "q", "a", "e", "d", "w", "s", "t", "g", "y", "h"};
    static const char *const switches[] = {"x", "c", "v", "z", "b", "n"};
    static const char *const trims[] = {"shift+A", "shift+Q", "shift+D", "shift+E", "shift+S", "shift+W",
                                        "shift+F", "shift+R", "shift+G", "shift+T", "shift+H", "shift+Y"};
    auto pick = [](Rng &r, const auto &arr) { return arr[r.below(sizeof arr / sizeof arr[0])]; };

    Rng r(seed);
    std::string out = "# monkey seed " + std::to_string(seed) + "\nwait 1500\n";
    uint32_t t = 1500;
    auto tap = [&](const char *key, uint32_t ms) {
        out += "tap ";
        out += key;
        out.append(" ").append(std::to_string(ms)).append("\n");
        t += ms;
    };
    auto wait = [&](uint32_t ms) {
        out += "wait " + std::to_string(ms) + "\n";
        t += ms;
    };
    auto taps = [&](const char *key, uint32_t n) {
        for (uint32_t i = 0; i < n; i++) {
            tap(key, 60);
            wait(40);
        }
    };
    // Back to the main page: a long EXIT empties the page stack (a dialog may need a short one).
    auto home = [&]() {
        tap("Escape", 700);
        wait(100);
        tap("Escape", 100);
        wait(100);
        tap("Escape", 700);
        wait(200);
    };

    while (t < virtual_ms) {
        uint32_t what = r.below(100);
        if (what < 40) { // a short tap of a navigation button, now and then shorter than a scan
            tap(pick(r, nav_biased), r.below(8) ? r.range(40, 200) : r.range(1, 15));
            wait(r.range(20, 300));
        } else if (what < 47) { // a long press, which repeats
            tap(pick(r, nav), r.range(550, 2500));
            wait(r.range(50, 300));
        } else if (what < 52) { // a hold of one key while others are tapped
            const char *held = pick(r, nav);
            out += "press " + std::string(held) + "\n";
            uint32_t n = r.range(1, 4);
            for (uint32_t i = 0; i < n; i++) {
                wait(r.range(50, 400));
                tap(r.below(2) ? pick(r, nav) : pick(r, sticks), r.range(40, 150));
            }
            wait(r.range(50, 800));
            out += "release " + std::string(held) + "\n";
        } else if (what < 64) { // sticks and knobs, a few steps
            const char *k = pick(r, sticks);
            taps(k, r.range(1, 6));
        } else if (what < 71) {
            tap(pick(r, switches), r.range(40, 150));
            wait(r.range(20, 200));
        } else if (what < 78) { // trims: a tap, or a hold that repeats
            tap(pick(r, trims), r.below(3) ? r.range(40, 150) : r.range(600, 3000));
            wait(r.range(20, 200));
        } else if (what < 80) {
            wait(r.range(100, 4000));
        } else if (what < 84) { // into the mixer and its editors, where a plain walk seldom goes
            home();
            taps("Return", 2); // main menu, model menu
            taps("Down", 1);   // the mixer in advanced mode, the first standard page otherwise
            tap("Return", 100);
            wait(200);
            taps("Down", r.below(8));
            if (r.below(3) == 0) tap("Right", r.range(600, 1500)); // long: reorder the channels
            tap("Return", 100);
            wait(300);
            for (uint32_t deep = r.range(1, 4); deep; deep--) {
                taps("Down", r.below(6));
                taps(r.below(2) ? "Right" : "Left", r.below(4));
                tap("Return", 100);
                wait(300);
            }
        } else if (what < 95) { // a page of a menu: main menu entry, then a submenu entry
            home();
            tap("Return", 100);
            wait(200);
            taps("Down", r.below(5));
            tap("Return", 100);
            wait(200);
            taps("Down", r.below(14));
            tap("Return", 100);
            wait(300);
            // and on into the page's own sub-pages and editors
            for (uint32_t deep = r.below(4); deep; deep--) {
                taps(r.below(4) ? "Down" : "Right", r.below(10));
                tap("Return", 100);
                wait(300);
            }
        } else { // the model's protocol changed on the model page, then started
            home();
            taps("Return", 3); // main menu, model menu, model setup
            wait(200);
            taps("Down", r.range(4, 8));
            taps(r.below(2) ? "Right" : "Left", r.range(1, 12));
            taps("Down", r.below(2));
            tap("Return", 100);
            wait(r.range(500, 5000));
        }
        if (r.below(40) == 0) out += r.below(2) ? "print channels\n" : "print inputs\n";
    }
    return out;
}

} // namespace monkey
