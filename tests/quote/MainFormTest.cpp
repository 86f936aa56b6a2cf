// The main form: its component fields bound by name to the loaded template.
#include "Orcamento.h"
#include "QtApp.h"

#include <gtest/gtest.h>

using tavelo::testing::App;

// The main form binds its component fields by name to the objects it owns.
TEST(MainFormComponents, FieldsPointIntoTheLoadedTemplate) {
    // Qt needs its application object before the first widget is built, so this call has to stay
    // ahead of the form.
    App();
    TOrcamentoForm1 form;
    // A null report ends the test here, because the checks below go through this pointer.
    ASSERT_NE(form.QuickRep1, nullptr);
    EXPECT_EQ(form.QuickRep1->parentWidget(), &form);
    EXPECT_EQ(form.QuickRep1->objectName(), "QuickRep1");
    EXPECT_EQ(form.QuickRep1->geometry(), QRect(8, 8, 794, 1123));
    // The pointers are held as the common base TQRPrintable, so one loop can check the shape, the
    // labels and the rich text alike.
    const std::vector<std::pair<const TQRPrintable*, const char*>> printables{
        {form.QRShape1, "QRShape1"},      {form.QRLabel7, "QRLabel7"},   {form.QRLabel1, "QRLabel1"},
        {form.QRLabel2, "QRLabel2"},      {form.QRLabel3, "QRLabel3"},   {form.QRLabel4, "QRLabel4"},
        {form.QRLabel6, "QRLabel6"},      {form.QRLabel5, "QRLabel5"},   {form.QRLabel8, "QRLabel8"},
        {form.QRLabel9, "QRLabel9"},      {form.QRLabel14, "QRLabel14"}, {form.QRLabel10, "QRLabel10"},
        {form.QRLabel12, "QRLabel12"},    {form.QRLabel13, "QRLabel13"}, {form.QRLabel11, "QRLabel11"},
        {form.QRRichText1, "QRRichText1"}};
    for (const auto& [p, name] : printables) {
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->Name(), name);
        // Looking the name up in the report must give the very same object, so a field bound to
        // another component of the right type still fails.
        EXPECT_EQ(form.QuickRep1->FindPrintable(name), p);
    }
    EXPECT_EQ(form.TitleBand1, form.QuickRep1->FindBand("TitleBand1"));
    EXPECT_EQ(form.QRSubDetail1, form.QuickRep1->FindBand("QRSubDetail1"));
    EXPECT_EQ(form.QRSubDetail2, form.QuickRep1->FindBand("QRSubDetail2"));
    EXPECT_EQ(form.QRLabel7->Parent(), form.TitleBand1);
    EXPECT_EQ(form.QRRichText1->Parent(), form.QRSubDetail2);
}
