// An independent reader of the definition notation and a check of every
// rule that ties a descriptor to its definition, used on sample rows and on
// the whole table.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/toolkit/registration.h"

namespace qn::addin::testing {

struct Item {
  bool isList = false;
  std::u16string text;
  std::vector<Item> items;
};

// Reads one item at pos; false on a malformed text.
inline bool ReadItem(std::u16string_view s, std::size_t& pos, Item& out) {
  if (pos < s.size() && s[pos] == u'{') {
    out.isList = true;
    ++pos;
    if (pos < s.size() && s[pos] == u'}') return ++pos, true;
    for (;;) {
      Item child;
      if (!ReadItem(s, pos, child)) return false;
      out.items.push_back(std::move(child));
      if (pos >= s.size()) return false;
      if (s[pos] == u'}') return ++pos, true;
      if (s[pos++] != u',') return false;
    }
  }
  if (pos < s.size() && s[pos] == u'"') {
    for (++pos; pos < s.size() && s[pos] != u'"'; ++pos) {
      if (s[pos] == u'\\' && pos + 1 < s.size() && s[pos + 1] == u'"') ++pos;
      out.text += s[pos];
    }
    return pos++ < s.size();
  }
  while (pos < s.size() && s[pos] != u',' && s[pos] != u'}') {
    if (s[pos] == u'{' || s[pos] == u'"') return false;  // must have been quoted
    out.text += s[pos++];
  }
  return true;
}

inline Item ReadDefinition(std::u16string_view s) {
  Item root;
  std::size_t pos = 0;
  EXPECT_TRUE(ReadItem(s, pos, root) && pos == s.size()) << "malformed definition";
  return root;
}

inline std::u16string Wide(const char* s) {
  std::u16string out;
  for (; s && *s; ++s) out += static_cast<char16_t>(*s);
  return out;
}

// Rule 2: the letters of one argument, from its definition entry.
inline std::string LettersFromEntry(const Item& entry, bool wide) {
  if (entry.items[0].text == u"1") return wide ? "Q" : "P";
  const Item& a = entry.items[1];
  const std::u16string& type = a.items[1].text;
  const int flags = std::stoi(std::string(a.items[2].text.begin(), a.items[2].text.end()));
  if (type == u"Value" || type == u"Unsigned Short Int" || (flags & (2 | 32 | 128))) return wide ? "Q" : "P";
  if (type == u"Double") return "B";
  if (type == u"Int") return "J";
  if (type == u"Short Int") return "I";
  if (type == u"Boolean") return "A";
  if (type == u"String") return wide ? "C%" : "C";
  if (type == u"Reference") return wide ? "U" : "R";
  ADD_FAILURE() << "unknown type";
  return "?";
}

inline std::vector<std::u16string> SplitMulti(const char16_t* multi) {
  std::vector<std::u16string> out;
  for (; multi && *multi; multi += out.back().size() + 1) out.emplace_back(multi);
  return out;
}

inline void ExpectPlainArgumentShape(const Item& a) {
  ASSERT_TRUE(a.isList);
  ASSERT_TRUE(a.items.size() == 9 || a.items.size() == 10);
  const bool array = (std::stoi(std::string(a.items[2].text.begin(), a.items[2].text.end())) & 2) != 0;
  EXPECT_EQ(a.items[6].isList, array);
  EXPECT_TRUE(a.items[5].text.empty() && a.items[7].text.empty() && a.items[8].text.empty());
  if (a.items.size() == 10) {
    const Item& list = a.items[9];
    ASSERT_EQ(list.items.size(), 3u);
    EXPECT_TRUE(list.items[0].text == u"0" || list.items[0].text == u"1");
    EXPECT_EQ(list.items[1].text, u"1");
    for (const Item& pair : list.items[2].items) EXPECT_EQ(pair.items.size(), 2u);
  }
}

// Every rule that ties the descriptor's fields to its definition text.
inline void ExpectDescriptorFollowsDefinition(const CXlFunctionDescriptor& d) {
  SCOPED_TRACE(d.entryName12);
  const Item def = ReadDefinition(d.definition);
  ASSERT_EQ(def.items.size(), 19u);
  EXPECT_EQ(def.items[0].text, d.name);
  EXPECT_EQ(def.items[3].isList, std::u16string(d.description).empty());
  if (!def.items[3].isList) {
    EXPECT_EQ(def.items[3].text, d.description);
  }
  EXPECT_EQ(def.items[4].text, d.category);
  EXPECT_EQ(def.items[5].text, Wide(std::to_string(d.macroType).c_str()));
  EXPECT_EQ(def.items[12].text, Wide(std::to_string(d.helpTopic).c_str()));
  for (int i : {1, 2, 11, 14, 15, 16}) EXPECT_TRUE(def.items[i].text.empty() && !def.items[i].isList) << i;
  EXPECT_TRUE(def.items[9].isList && def.items[9].items.empty());
  for (int i : {13, 17, 18}) EXPECT_EQ(def.items[i].text, u"0");
  const std::u16string& forms = def.items[10].text;
  ASSERT_TRUE(forms == u"3" || forms == u"2");
  const std::string entry12 = d.entryName12;
  ASSERT_GT(entry12.size(), 3u);
  const std::string name = entry12.substr(0, entry12.size() - 3);
  EXPECT_EQ(std::string(d.entryName12), name + "_12");
  EXPECT_EQ(std::string(d.entryName4), forms == u"2" ? "0" : name + "_4");
  EXPECT_EQ(d.typeText4 == nullptr, forms == u"2");

  const int flags = std::stoi(std::string(def.items[6].text.begin(), def.items[6].text.end()));
  const std::u16string& kind = def.items[7].text;
  ASSERT_TRUE(kind == u"U" || kind == u"B");
  std::string type4 = kind == u"U" ? "R" : "P", type12 = kind == u"U" ? "U" : "Q";
  std::u16string names;
  std::vector<std::u16string> helps;
  for (const Item& entry : def.items[8].items) {
    ASSERT_EQ(entry.items.size(), 2u);
    type4 += LettersFromEntry(entry, false);
    type12 += LettersFromEntry(entry, true);
    const Item& head = entry.items[0].text == u"1" ? entry.items[1].items[0] : entry.items[1];
    if (!names.empty()) names += u',';
    names += head.items[0].text;
    if (entry.items[0].text == u"0") {
      ExpectPlainArgumentShape(entry.items[1]);
      helps.push_back(head.items[4].text);
      continue;
    }
    const Item& group = entry.items[1];
    ASSERT_EQ(group.items.size(), 4u);
    EXPECT_EQ(head.items[1].text, u"Group");
    EXPECT_EQ(group.items[1].text, u"5");
    EXPECT_EQ(group.items[2].text, u"0");
    std::u16string composed = Wide(std::to_string(group.items[3].items.size()).c_str()) + u" items: ";
    for (std::size_t m = 0; m < group.items[3].items.size(); ++m) {
      const Item& member = group.items[3].items[m].items[1];
      ExpectPlainArgumentShape(member);
      composed += (m ? u"; " : u"") + member.items[0].text + u" (" + member.items[4].text + u")";
    }
    helps.push_back(composed);
  }
  if (flags & 1) type12 += "$";
  if (flags & 8) type4 += "!", type12 += "!";
  if (forms == u"3") {
    EXPECT_EQ(std::string(d.typeText4), type4);
  }
  EXPECT_EQ(std::string(d.typeText12), type12);
  EXPECT_EQ(names, d.argNames);
  EXPECT_EQ(SplitMulti(d.argHelp), helps);

  EXPECT_EQ(d.argNamesA, nullptr);
  EXPECT_EQ(d.categoryA, nullptr);
  EXPECT_EQ(d.descriptionA, nullptr);
  EXPECT_EQ(d.argHelpA, nullptr);
  EXPECT_EQ(d.helpFile, nullptr);
  EXPECT_EQ(d.reserved, nullptr);
  EXPECT_TRUE(d.shortcut && *d.shortcut == 0);
  EXPECT_EQ(d.reserved1, 0);
  EXPECT_EQ(d.reserved2, 0);
}

}  // namespace qn::addin::testing
