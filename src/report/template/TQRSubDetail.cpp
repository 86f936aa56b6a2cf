/*
 * Fixes the band type as rbSubDetail; Master stays null until set.
 */
#include "TQRSubDetail.h"

TQRSubDetail::TQRSubDetail(std::string name) : TQRBand(std::move(name), TQRBandType::rbSubDetail) {}
