#pragma once
// The sample quote's letterhead number and recipient block, filled into the report template as
// the quote job fills them. Tests and benchmarks share it.
#include "AnsiText.h"
#include "TQRLabel.h"
#include "TQuickRep.h"

namespace tavelo::testing {

inline void FillSampleRecipient(TQuickRep& report) {
    const auto label = [&](const char* name) -> TQRLabel& { return report.Component<TQRLabel>(name); };
    label("QRLabel7").SetCaption(texts::QuoteNumberPrefix() + "2024/0157");
    label("QRLabel9").SetCaption("Maria Aparecida da Silva");
    label("QRLabel10").SetCaption("End.: Rua das Flores, 250");
    label("QRLabel11").SetCaption("Compl.: Apto 12");
    label("QRLabel12").SetCaption("Bairro: Batel - CEP: 80420-000");
    label("QRLabel13").SetCaption("Cidade: Curitiba/PR");
    label("QRLabel14")
        .SetCaption(
            "Fone: (41) 3333-1234 - E-mail: maria@exemplo.com.br\r"
            "Fone: (41) 99876-5432 - E-mail: \r");
}

}  // namespace tavelo::testing
