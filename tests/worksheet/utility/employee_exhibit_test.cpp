// EmployeeExhibit and qnEmployeeExhibit through the host.
#include <string>

#include "tests/worksheet/utility/utility_host.h"

namespace {

using namespace utility_test;

UtilityHost& H() { return UtilityHost::Get(); }

// Id, Name and Salary( 2019 to 2021 ) with a types row and two records.
Value SampleTable(const char* idType = "Long") {
    return Block(4, 5, {T("Id"), T("Name"), T("Salary( 2019 to 2021 )"), Nil(), Nil(),
                        T(idType), T("String"), T(" double "), Nil(), Nil(),
                        N(1), T("Ann"), N(100), N(110), N(120),
                        N(2), T("Bob"), N(200), N(210), N(220)});
}

// A rows x cols array of empty texts with the given cells set.
struct Expected {
    Expected(int rows, int cols) : value(Value::Array(rows, cols, std::vector<Value>(rows * cols, kEmptyText))) {}
    Expected& Set(int r, int c, Value v) {
        value.items.at(static_cast<std::size_t>(r * value.cols + c)) = std::move(v);
        return *this;
    }
    Value value;
};

Value Exhibit(std::vector<Value> args, const char* function = "EmployeeExhibit") {
    return H().CallOver(2, 2, function, std::move(args));
}

TEST(EmployeeExhibit, IndividualAndArrayFieldsOfOneRecord) {
    Expected e(12, 7);
    e.Set(0, 0, T("Individual Fields:")).Set(3, 0, T("Field Name")).Set(3, 1, T("Field Data")).Set(3, 2, T("Field Type"));
    e.Set(4, 0, T("Id")).Set(4, 1, N(2)).Set(4, 2, T("Long"));
    e.Set(5, 0, T("Name")).Set(5, 1, T("Bob")).Set(5, 2, T("String"));
    e.Set(0, 4, T("Array Data:")).Set(2, 4, T("Field Name")).Set(3, 4, T("Field Type"));
    e.Set(5, 4, T("Lower Bound")).Set(6, 4, T("Upper Bound")).Set(8, 4, T("Field Data"));
    e.Set(2, 5, T("Salary")).Set(3, 5, T(" double ")).Set(5, 5, N(2019)).Set(6, 5, N(2021));
    e.Set(8, 5, T("Item")).Set(8, 6, T("Value"));
    for (int i = 0; i < 3; ++i) e.Set(9 + i, 5, N(2019 + i)).Set(9 + i, 6, N(200 + 10 * i));
    EXPECT_EQ(Exhibit({SampleTable(), N(2)}), e.value);
    EXPECT_EQ(Exhibit({SampleTable(), N(2), N(0)}, "qnEmployeeExhibit"), e.value);
}

TEST(EmployeeExhibit, FieldTypeOptions) {
    const Value table = Block(3, 2, {T("Id"), T("Pay"), T("Number"), T("Money"), N(7), N(70)});
    // Option 0 checks the types; option 1 shows them as written.
    EXPECT_EQ(Exhibit({table, N(1), N(0)}), T("Invalid field type."));
    const Value shown = Exhibit({table, N(1), N(1)});
    EXPECT_EQ(shown.rows, 9);
    EXPECT_EQ(shown.cols, 3);
    EXPECT_EQ(At(shown, 4, 2), T("Number"));
    EXPECT_EQ(At(shown, 5, 1), N(70));
    // Option 2: no types row, so the second row is record 1.
    const Value untyped = Exhibit({table, N(1), N(2)});
    EXPECT_EQ(At(untyped, 4, 1), T("Number"));
    EXPECT_EQ(At(untyped, 4, 2), T("Any"));
    EXPECT_EQ(Exhibit({table, N(1), T("text")}), T("Invalid field type."));  // a text option is the default
    EXPECT_EQ(Exhibit({table, N(1), N(3)}), E(xlerrValue));
    EXPECT_EQ(Exhibit({table, N(1), N(3)}, "qnEmployeeExhibit"), E(xlerrValue));
    EXPECT_EQ(Exhibit({table, N(1), N(70000)}, "qnEmployeeExhibit"), E(xlerrValue));
}

TEST(EmployeeExhibit, LayoutMessages) {
    const auto table = [](const char* name, const char* type = "double") {
        return Block(3, 3, {T(name), Nil(), Nil(), T(type), Nil(), Nil(), N(1), N(2), N(3)});
    };
    const Value improper = T("Improperly formatted array field name.  Proper format:  Salary( 1998 to 2015 )");
    EXPECT_EQ(Exhibit({table("Hire Date"), N(1)}), T("Field names cannot contain spaces."));
    EXPECT_EQ(Exhibit({table("X(1to2)"), N(1)}), improper);
    EXPECT_EQ(Exhibit({table("Salary( 2019 - 2021 )"), N(1)}), improper);
    EXPECT_EQ(Exhibit({table("S( 3 to 1 )"), N(1)}), improper);  // counted backwards
    EXPECT_EQ(Exhibit({Block(3, 1, {N(5), T("double"), N(1)}), N(1)}),
              T("Field names must be text.  See column number 0"));
    EXPECT_EQ(Exhibit({table("Salary(2019 to 2021)"), N(1)}).rows, 12);
    const Value pay = Exhibit({table("Pay (1 to 3)"), N(1)});
    EXPECT_EQ(At(pay, 2, 5), T("Pay "));
    EXPECT_EQ(At(pay, 11, 6), N(3));
    EXPECT_EQ(Exhibit({table("Id"), N(0)}), T("No data"));
    EXPECT_EQ(Exhibit({table("Id"), N(2)}), T("No data"));
    EXPECT_EQ(Exhibit({N(3), N(1)}), T("DataRange must be a range holding your data."));
    EXPECT_EQ(Exhibit({Column({T("Id"), T("Long")}), N(1)}),
              T("Invalid data.  Data range format:  Row 1 = FieldNames; Rows2 = FieldTypes; Rows3+ = Data records."));
    EXPECT_EQ(Exhibit({Missing(), N(1), N(2)}),
              T("Invalid data.  Data range format:  Row 1 = FieldNames; Rows2+ = Data records."));
    for (const char* function : {"EmployeeExhibit", "qnEmployeeExhibit"})
        EXPECT_EQ(H().CallOver(1, 1, function, {SampleTable(), N(1)}), T("Resize EmployeeExhibit to see data."));
    EXPECT_EQ(H().CallOutsideCells("EmployeeExhibit", {SampleTable(), N(1)}), E(xlerrNA));
}

TEST(EmployeeExhibit, BoundsThatCannotBeShown) {
    const auto table = [](const char* name) {
        return Block(3, 2, {T(name), Nil(), T("double"), Nil(), N(1), N(2)});
    };
    // Items past the last column of the table, however many.
    EXPECT_EQ(Exhibit({table("S( 1 to 3 )"), N(1)}), E(xlerrValue));
    EXPECT_EQ(Exhibit({table("S( -2147483648 to 2147483647 )"), N(1)}), E(xlerrValue));
    EXPECT_EQ(Exhibit({table("S( 1 to abc )"), N(1)}), E(xlerrValue));
    EXPECT_EQ(Exhibit({table("S( 1 to )"), N(1)}),
              T("Improperly formatted array field name.  Proper format:  Salary( 1998 to 2015 )"));
}

TEST(EmployeeExhibit, AtMost256ArrayFields) {
    const auto table = [](int fields) {
        std::vector<Value> names, types, record;
        for (int f = 0; f < fields; ++f) {
            names.push_back(T(("A" + std::to_string(f) + "( 5 to 5 )").c_str()));
            types.push_back(T("double"));
            record.push_back(N(f));
        }
        std::vector<Value> items = names;
        items.insert(items.end(), types.begin(), types.end());
        items.insert(items.end(), record.begin(), record.end());
        return Block(3, fields, items);
    };
    const Value most = Exhibit({table(256), N(1)});
    EXPECT_EQ(most.rows, 10);
    EXPECT_EQ(most.cols, 2 * 256 + 5);
    EXPECT_EQ(At(most, 9, 2 * 255 + 6), N(255));
    EXPECT_EQ(Exhibit({table(257), N(1)}), T("Cannot exceed 256 array fields."));
}

}  // namespace
