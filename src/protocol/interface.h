// The protocol framework.
#pragma once

#include "common.h"

enum Protocols : int {
    PROTOCOL_NONE = 0,
    PROTOCOL_DEVO,
    PROTOCOL_WK2801,
    PROTOCOL_WK2601,
    PROTOCOL_WK2401,
    PROTOCOL_DSM2,
    PROTOCOL_DSMX,
    PROTOCOL_J6PRO,
    PROTOCOL_FLYSKY,
    PROTOCOL_AFHDS2A,
    PROTOCOL_HUBSAN,
    PROTOCOL_JOYSWAY,
    PROTOCOL_FRSKY2WAY,
    PROTOCOL_FRSKY1WAY,
    PROTOCOL_FRSKYX,
    PROTOCOL_SKYARTEC,
    PROTOCOL_SFHSS,
    PROTOCOL_V202,
    PROTOCOL_SLT,
    PROTOCOL_HiSky,
    PROTOCOL_YD717,
    PROTOCOL_SymaX,
    PROTOCOL_CFlie,
    PROTOCOL_H377,
    PROTOCOL_HM830,
    PROTOCOL_KN,
    PROTOCOL_ESKY150,
    PROTOCOL_ESKY,
    PROTOCOL_BLUEFLY,
    PROTOCOL_CX10,
    PROTOCOL_CG023,
    PROTOCOL_HONTAI,
    PROTOCOL_FY326,
    PROTOCOL_BAYANG,
    PROTOCOL_H8_3D,
    PROTOCOL_MJXQ,
    PROTOCOL_MT99XX,
    PROTOCOL_ASSAN,
    PROTOCOL_FQ777,
    PROTOCOL_INAV,
    PROTOCOL_Q303,
    PROTOCOL_PPM,
    PROTOCOL_USBHID,
    PROTOCOL_TESTRF,
    PROTOCOL_COUNT,
};

extern const char *const ProtocolNames[PROTOCOL_COUNT];
// Which input each of output channels 1-5 carries.
extern const u8 EATRG[5];
extern const u8 TAERG[5];
extern const u8 AETRG[5];

void PROTOCOL_InitModules();
void PROTOCOL_CheckDialogs();
void PROTOCOL_Load(int no_dlg);
void PROTOCOL_DeInit();
const char **PROTOCOL_GetOptions();
int PROTOCOL_HasPowerAmp(int protocol);
