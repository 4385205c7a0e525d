// Model timers: stopwatches, countdowns, their throttle-proportional variants and the permanent
// timer kept in the model; plus the inactivity (power-on reminder) alarm.
#include "timer.h"

#include "config/model.h"
#include "config/tx.h"
#include "inputs.h"
#include "mixer.h"
#include "music.h"
#include "protocol/protocol.h"

#include <cstdlib>

namespace {
u8 timer_state[NUM_TIMERS];
s32 timer_val[NUM_TIMERS];
s32 last_time[NUM_TIMERS];

// Inactivity alarm: when the next alarm may sound, and the throttle's magnitude last time.
u32 timer;
u32 throttle;

constexpr s32 ON_THRESHOLD = 1000;
constexpr s32 IDLE_LIMIT = 999;

bool is_proportional(enum TimerType type) {
    return type == TIMER_STOPWATCH_PROP || type == TIMER_COUNTDOWN_PROP;
}

// A source number the mixer knows; anything else (a damaged model file) is treated as none.
bool valid_source(u8 src) {
    return (src & 0x7F) != 0 && (src & 0x7F) <= NUM_SOURCES;
}

// Value of a timer's start or reset source. Through the mixer's source lookup so that PPM
// inputs read their raw value rather than a channel past the end of the channel list.
s32 source_value(u8 src) {
    s32 v = MIXER_GetSourceVal(src & 0x7F, APPLY_SAFETY);
    return (src & 0x80) ? -v : v;
}

bool source_on(u8 src) {
    return source_value(src) + 10000 > ON_THRESHOLD;
}

void play_alarm(unsigned i) {
    MUSIC_Play((enum Music)(MUSIC_ALARM1 + i));
}

// One accounting step of a countdown: warnings while it runs down, alarms from zero on.
void countdown_step(unsigned i, s32 delta) {
    const struct CountDownTimerSettings &cfg = Transmitter.countdown_timer_settings;
    s32 old = timer_val[i];
    int64_t next = (int64_t)old - delta;

    if (cfg.prealert_time && cfg.prealert_interval && old > cfg.prealert_interval &&
        (int64_t)old < (int64_t)cfg.prealert_time + 1000) {
        s32 w = (old / cfg.prealert_interval) * cfg.prealert_interval;
        if (old > w && next <= w) MUSIC_Play(MUSIC_TIMER_WARNING);
    }
    if (old < 0 && cfg.timeup_interval) {
        int64_t w = (((int64_t)old - cfg.timeup_interval) / cfg.timeup_interval) * cfg.timeup_interval;
        if (old > w && next <= w) play_alarm(i);
    }
    if (old >= 0 && old < delta) play_alarm(i);
    timer_val[i] = (s32)next;
}
} // namespace

void TIMER_Init() {
    for (unsigned i = 0; i < NUM_TIMERS; i++)
        TIMER_Reset(i);
}

void TIMER_Reset(unsigned i) {
    if (i >= NUM_TIMERS) return;
    const struct Timer &t = Model.timer[i];
    if (is_proportional(t.type)) {
        // Proportional timers always run; their speed alone decides whether they advance.
        timer_state[i] = 1;
        last_time[i] = (s32)CLOCK_getms();
    } else {
        timer_state[i] = 0;
    }
    switch (t.type) {
    case TIMER_COUNTDOWN:
    case TIMER_COUNTDOWN_PROP:
        timer_val[i] = (s32)t.timer * 1000;
        break;
    case TIMER_PERMANENT:
        timer_val[i] = t.val > TIMER_PERMANENT_MAX ? TIMER_PERMANENT_MAX : (s32)t.val;
        break;
    default:
        timer_val[i] = 0;
        break;
    }
}

void TIMER_StartStop(unsigned i) {
    if (i >= NUM_TIMERS || is_proportional(Model.timer[i].type)) return;
    timer_state[i] = !timer_state[i];
    if (timer_state[i]) last_time[i] = (s32)CLOCK_getms();
}

s32 TIMER_GetValue(unsigned i) {
    return i < NUM_TIMERS ? timer_val[i] : 0;
}

void TIMER_SetValue(unsigned i, s32 value) {
    if (i >= NUM_TIMERS || Model.timer[i].type != TIMER_PERMANENT) return;
    // Within what the display shows: the user's hours are never thrown away by a wrap.
    if (value < 0) value = 0;
    if (value > TIMER_PERMANENT_MAX) value = TIMER_PERMANENT_MAX;
    timer_val[i] = value;
    Model.timer[i].val = (u32)value;
}

const char *TIMER_Name(char *str, unsigned i) {
    tfp_sprintf(str, "%s%d", _tr("Timer"), (int)i + 1);
    return str;
}

void TIMER_SetString(char *str, s32 time) {
    u32 magnitude = time < 0 ? 0u - (u32)time : (u32)time;
    int s = (int)(magnitude / 1000);
    int h = s / 3600;
    int m = (s - 3600 * h) / 60;
    int sec = s - 3600 * h - 60 * m;
    const char *sign = time < 0 ? "-" : "";
    if (h == 0)
        tfp_sprintf(str, "%s%02d:%02d", sign, m, sec);
    else
        tfp_sprintf(str, "%s%02d:%02d:%02d", sign, h, m, sec);
}

void TIMER_Power() {
    u32 now = CLOCK_getms();
    u32 alert = Transmitter.power_alarm * 60000u;
    bool mode13 = Transmitter.mode == MODE_1 || Transmitter.mode == MODE_3;
    int elevator_input = mode13 ? INP_ELEVATOR : INP_THROTTLE;
    int throttle_input = mode13 ? INP_THROTTLE : INP_ELEVATOR;

    if (timer == 0) timer = now + alert;

    u32 thr = (u32)abs(CHAN_ReadInput(throttle_input));
    u32 thr_change = thr > throttle ? thr - throttle : throttle - thr;
    bool idle =
        abs(CHAN_ReadInput(elevator_input)) <= IDLE_LIMIT && abs(CHAN_ReadInput(INP_AILERON)) <= IDLE_LIMIT &&
        abs(CHAN_ReadInput(INP_RUDDER)) <= IDLE_LIMIT && thr_change <= (u32)IDLE_LIMIT && ScanButtons() == 0;
    if (idle) {
        if (now > timer) {
            timer = now + 2000;
            MUSIC_Play(MUSIC_SHUTDOWN);
        }
    } else {
        timer = now + alert;
    }
    throttle = thr;
}

void TIMER_Update() {
    s32 t = (s32)CLOCK_getms();
    if (PROTOCOL_WaitingForSafe()) {
        // Frozen: running timers must not count the wait once the radio starts.
        for (unsigned i = 0; i < NUM_TIMERS; i++)
            last_time[i] = t;
        return;
    }
    if (Transmitter.power_alarm) TIMER_Power();

    for (unsigned i = 0; i < NUM_TIMERS; i++) {
        struct Timer &cfg = Model.timer[i];
        bool prop = is_proportional(cfg.type);
        s32 rate = 0;
        if (valid_source(cfg.src)) {
            s32 v = source_value(cfg.src);
            if (prop) {
                rate = abs(v) / 100;
                if (rate > 100) rate = 100;
            } else {
                u8 on = source_on(cfg.src);
                if (on != timer_state[i]) {
                    timer_state[i] = on;
                    if (on) last_time[i] = t;
                }
            }
        }
        if (timer_state[i]) {
            s32 delta = t - last_time[i];
            if (prop) delta = (s32)(((int64_t)delta * rate) / 100);
            switch (cfg.type) {
            case TIMER_PERMANENT:
                timer_val[i] += delta;
                if (timer_val[i] > TIMER_PERMANENT_MAX) timer_val[i] = TIMER_PERMANENT_MAX; // stays, never wraps
                cfg.val = (u32)timer_val[i];
                break;
            case TIMER_COUNTDOWN:
            case TIMER_COUNTDOWN_PROP:
                countdown_step(i, delta);
                break;
            default:
                timer_val[i] += delta;
                break;
            }
            last_time[i] = t;
        }
        if (valid_source(cfg.resetsrc) && source_on(cfg.resetsrc)) TIMER_Reset(i);
    }
}
