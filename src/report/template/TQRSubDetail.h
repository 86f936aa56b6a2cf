#pragma once
// A sub-detail band: prints for each record of its master; with no data set and PrintIfEmpty it
// prints once.
#include "TQRBand.h"

class TQRSubDetail : public TQRBand {
public:
    explicit TQRSubDetail(std::string name);

    TQuickRep* Master = nullptr;
};
