// The network actions by id. The game writes these records as it plays (its
// contacts, kills, pickups and devices) and the network game carries them
// between the machines: the low 6 bits of a record's first byte name its
// action; net/net_wire.h has each record's size and fields.
#pragma once
#include <cstdint>

enum NetActionId : uint8_t {
    actNONE, actOBJECTCOLLISION, actCOLLISION, actADDCORPSE, actADDSPAWN, actRESTART, actACKRESTART,
    actADDBULLET, actUPDATEENERGY, actCHANGECHARACTER, actPLAYERFREEZE, actPLAYERFREEZEEXPLODE,
    actPLAYERHIT, actPLAYERHITSHIELD, actPLAYERKILL, actPLAYERSTOMP, actOBJECTADD, actOBJECTKILL,
    actOBJECTSTOMP, actOBJECTUNFREEZE, actOBJECTUNFREEZEKILL, actOBJECTPICKUP, actOBJECTPICKUPGEM,
    actOBJECTEXPLODE, actOBJECTHITEXPLODE, actCHANGETARGET, actTRIGGERGENERATOR,
    actPLAYERADDTREASUREDIAMONDS, actOBJECTADDTREASUREDIAMONDS, actCOPTERSTATE, actCAPTURETHEFLAG,
    actTREASUREFINISH, actDIAMONDUPDATE, actMOMENT, actLAST,
};
