// datalog2csv: prints the records of a data log ("datalog.bin") as CSV, so that a flight can be
// plotted.
//
// Usage: datalog2csv [--telemetry devo|dsm|frsky] [FILE]
//
// One row per record. The columns are "Segment" (the header the record follows, from 1),
// "Record" (its number after that header, from 1), "Interval ms" (the logging rate of that
// header), then one column per item logged anywhere in the file, in item order, named as the
// transmitter names it; GPS coordinates take two columns. Cells of items a segment did not
// log are empty. Timers are in whole seconds, inputs and channels in percent, telemetry and
// GPS values in the units the telemetry record keeps them in. The log does not say which
// telemetry family it holds; --telemetry names it (default devo).
//
// The item names and sizes come from the firmware itself, so the tool and the transmitter
// cannot disagree about them.
#include "config/model.h"
#include "datalog.h"
#include "telemetry.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
struct Segment {
    u8 rate = 0;
    u8 source[NUM_DATALOG_BYTES] = {};
    std::vector<std::vector<u8>> records;
};

bool selected(const u8 *src, int idx) {
    return src[idx / 8] & (1 << (idx % 8));
}

u32 get(const u8 *p, int n) {
    u32 v = 0;
    for (int i = n - 1; i >= 0; i--)
        v = (v << 8) | p[i];
    return v;
}

std::string csv_field(const std::string &s) {
    if (s.find_first_of(",\"\n") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s)
        q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

// The value of item `idx` at `p` as text.
std::string value_text(int idx, const u8 *p) {
    char buf[32];
    if (idx < DLOG_TELEMETRY)
        snprintf(buf, sizeof buf, "%d", (s16)get(p, 2));
    else if (idx < DLOG_INPUTS) {
        // Telemetry keeps the low 16 bits; values that can go negative are signed.
        u32 v = get(p, 2);
        if (TELEMETRY_GetMinValue(idx - DLOG_TELEMETRY + 1) < 0)
            snprintf(buf, sizeof buf, "%d", (s16)v);
        else
            snprintf(buf, sizeof buf, "%u", v);
    } else if (idx < DLOG_GPSLOC)
        snprintf(buf, sizeof buf, "%d", (s8)p[0]);
    else if (idx == DLOG_GPSLOC)
        snprintf(buf, sizeof buf, "%d,%d", (s32)get(p, 4), (s32)get(p + 4, 4));
    else if (idx == DLOG_GPSALT)
        snprintf(buf, sizeof buf, "%d", (s32)get(p, 4));
    else
        snprintf(buf, sizeof buf, "%u", get(p, 4));
    return buf;
}

int usage() {
    fprintf(stderr, "usage: datalog2csv [--telemetry devo|dsm|frsky] [FILE]\n");
    return 2;
}
} // namespace

int main(int argc, char **argv) {
    const char *path = "datalog.bin";
    int family = TELEM_DEVO;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--telemetry") && i + 1 < argc) {
            const char *f = argv[++i];
            if (!strcmp(f, "devo"))
                family = TELEM_DEVO;
            else if (!strcmp(f, "dsm"))
                family = TELEM_DSM;
            else if (!strcmp(f, "frsky"))
                family = TELEM_FRSKY;
            else
                return usage();
        } else if (argv[i][0] == '-' && argv[i][1]) {
            return usage();
        } else {
            path = argv[i];
        }
    }
    TELEMETRY_SetType(family);

    FILE *fh = fopen(path, "rb");
    if (!fh) {
        fprintf(stderr, "datalog2csv: cannot open '%s'\n", path);
        return 1;
    }
    std::vector<u8> data;
    u8 buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, fh)) > 0)
        data.insert(data.end(), buf, buf + n);
    bool read_error = ferror(fh);
    fclose(fh);
    if (read_error) {
        fprintf(stderr, "datalog2csv: cannot read '%s'\n", path);
        return 1;
    }

    // The same walk the transmitter makes at start-up to find the end of the data.
    std::vector<Segment> segments(1); // records before any header carry no items
    size_t pos = 0;
    int status = 0;
    while (pos < data.size() && data[pos] != 0) {
        Segment &seg = segments.back();
        if (data[pos] == DLOG_RECORD_MARK) {
            size_t size = 1 + DATALOG_GetSize(seg.source);
            if (pos + size > data.size()) {
                fprintf(stderr, "datalog2csv: record at byte %zu cut off by the end of the file\n", pos);
                status = 1;
                break;
            }
            seg.records.emplace_back(data.begin() + pos + 1, data.begin() + pos + size);
            pos += size;
        } else {
            if (pos + DLOG_HEADER_SIZE > data.size()) {
                fprintf(stderr, "datalog2csv: header at byte %zu cut off by the end of the file\n", pos);
                status = 1;
                break;
            }
            Segment next;
            next.rate = data[pos + 2];
            memcpy(next.source, &data[pos + 3], NUM_DATALOG_BYTES);
            segments.push_back(next);
            pos += DLOG_HEADER_SIZE;
        }
    }

    bool used[DLOG_LAST] = {};
    for (const Segment &seg : segments)
        for (int i = 0; i < DLOG_LAST; i++)
            used[i] = used[i] || selected(seg.source, i);

    std::string line = "Segment,Record,Interval ms";
    for (int i = 0; i < DLOG_LAST; i++) {
        if (!used[i]) continue;
        char name[DATALOG_NAME_LEN];
        DATALOG_Source(name, i);
        // Appended piece by piece: GCC 12 at -O3 warns falsely on "," + std::string.
        if (i == DLOG_GPSLOC) {
            line.append(",").append(csv_field(std::string(name) + " lat"));
            line.append(",").append(csv_field(std::string(name) + " lon"));
        } else {
            line.append(",").append(csv_field(name));
        }
    }
    printf("%s\n", line.c_str());

    for (size_t s = 0; s < segments.size(); s++) {
        const Segment &seg = segments[s];
        for (size_t r = 0; r < seg.records.size(); r++) {
            line = std::to_string(s) + "," + std::to_string(r + 1) + "," +
                   (s ? std::to_string(DATALOG_RateInterval(seg.rate)) : std::string());
            const u8 *p = seg.records[r].data();
            for (int i = 0; i < DLOG_LAST; i++) {
                if (!used[i]) continue;
                if (selected(seg.source, i)) {
                    line.append(",").append(value_text(i, p));
                    p += DATALOG_ItemSize(i);
                } else {
                    line += i == DLOG_GPSLOC ? ",," : ",";
                }
            }
            printf("%s\n", line.c_str());
        }
    }
    return status;
}
