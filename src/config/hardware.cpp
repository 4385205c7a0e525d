// The read-only hardware description "hardware.ini": transmitter ID and the fitted radio modules.
#include "config/ini.h"
#include "config/tx.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {
// A name's position here is the module index used for module_enable, module_config and the bit
// number in module_poweramp, so the order matters.
const char *const MODULE_NAME[TX_MODULE_LAST] = {"CYRF6936", "A7105", "CC2500", "NRF24l01", "MultiMod"};

const char SECTION_MODULES[] = "modules";
const char TXID[] = "txid";
const char FORCE[] = "force";
const char ENABLE[] = "enable";
const char HAS_PA[] = "has_pa";
const char CONFIG[] = "config";

// For names of the form <prefix><one separator character><module name>: the module's index,
// else -1.
int module_of(const char *name, const char *prefix) {
    size_t len = strlen(prefix);
    // A bare prefix such as "enable" has to stop here, because the comparison below starts one
    // character past the separator.
    if (strncasecmp(name, prefix, len) != 0 || name[len] == '\0') return -1;
    for (int m = 0; m < TX_MODULE_LAST; m++) {
        // For "enable-a7105" the prefix length is 6, so "a7105" is compared from offset 7 and
        // gives index 1.
        if (strcasecmp(name + len + 1, MODULE_NAME[m]) == 0) return m;
    }
    return -1;
}

int hw_handler(void *user, const char *section, const char *name, const char *value) {
    (void)user;
    if (section[0] == '\0') {
        if (strcasecmp(name, TXID) == 0)
            Transmitter.txid = (u32)CONFIG_ReadNumber(section, name, value, 0, UINT32_MAX, 16);
        return 1;
    }
    // Returning 0 makes the reader remember the first such line as the error, yet reading goes on.
    if (strcasecmp(section, SECTION_MODULES) != 0) return 0;

    if (strcasecmp(name, FORCE) == 0) {
        // A value of 0 leaves the flag as it was.
        if (atoi(value)) Transmitter.extra_hardware |= FORCE_MODULES;
        return 1;
    }
    int m = module_of(name, ENABLE);
    if (m >= 0) return MCU_SetPin(&Transmitter.module_enable[m], value) ? 1 : 0;
    m = module_of(name, HAS_PA);
    if (m >= 0) {
        // For CC2500, index 2, this sets or clears mask 4 and keeps the other modules' bits.
        if (atoi(value))
            Transmitter.module_poweramp |= 1 << m;
        else
            Transmitter.module_poweramp &= ~(1 << m);
        return 1;
    }
    m = module_of(name, CONFIG);
    if (m >= 0) {
        Transmitter.module_config[m] = (u8)CONFIG_ReadNumber(section, name, value, 0, 0xFF, 16);
        return 1;
    }
    return 0;
}
} // namespace

int CONFIG_LoadHardware() {
    // Gives 0 on success, -1 when the file cannot be opened, else the first bad line's number.
    return CONFIG_IniParse("hardware.ini", hw_handler, NULL);
}
