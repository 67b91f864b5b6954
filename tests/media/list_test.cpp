// Object lists: insertion order, removal while walking, sorting.
#include <gtest/gtest.h>

#include <vector>

#include "media/base/list.h"

using media::ObjList;

namespace {
struct Item {
  int v;
};
// Collects each element's v in walk order; the list holds shared pointers, so each entry is read
// through p.
std::vector<int> Values(const ObjList<Item>& list) {
  std::vector<int> out;
  for (const auto& p : list) out.push_back(p->v);
  return out;
}
}  // namespace

TEST(ObjList, RemovingDuringTheWalkVisitsEveryOtherElementOnce) {
  ObjList<Item> list;
  for (int i = 1; i <= 6; ++i) list.AddLast(std::make_shared<Item>(Item{i}));
  std::vector<int> visited;
  for (const auto& p : list) {
    visited.push_back(p->v);
    // Removing the element being visited does not end the walk or skip its successor: after 2
    // goes, 3 is still visited next.
    if (p->v % 2 == 0) list.Remove(p);       // the current element
    // At 3 the last element, 6, is removed ahead of the walk, so the walk ends after 5 and visits
    // five elements, not six.
    if (p->v == 3) list.Remove(list.Last()); // one further ahead
  }
  EXPECT_EQ(visited, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Values(list), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(list.Count(), 3);
}

TEST(ObjList, RemoveAtTakesOutTheIteratorsElementAndTheWalkGoesOn) {
  ObjList<Item> list;
  for (int i = 1; i <= 5; ++i) list.AddLast(std::make_shared<Item>(Item{i}));
  std::vector<int> visited;
  for (auto it = list.begin(); it != list.end(); ++it) {
    visited.push_back((*it)->v);
    if ((*it)->v != 3) list.RemoveAt(it);
    // For elements other than 3 this repeats the removal; the repeat is a no-op and the ++it that
    // follows still reaches the next element, so all five are seen and none remain.
    list.RemoveAt(it);  // twice changes nothing
  }
  EXPECT_EQ(visited, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.Count(), 0);
}

TEST(ObjList, ClearDuringTheWalkEndsIt) {
  ObjList<Item> list;
  for (int i = 0; i < 3; ++i) list.AddLast(std::make_shared<Item>(Item{i}));
  int seen = 0;
  for (const auto& p : list) {
    (void)p;
    ++seen;
    // Clearing while the first element is visited ends the walk at once.
    list.Clear();
  }
  EXPECT_EQ(seen, 1);
  EXPECT_TRUE(list.IsEmpty());
  list.AddLast(std::make_shared<Item>(Item{9}));
  EXPECT_EQ(Values(list), (std::vector<int>{9}));
}

TEST(ObjList, SortIsStableBothWays) {
  ObjList<Item> list;
  for (int v : {3, 1, 2, 1}) list.AddLast(std::make_shared<Item>(Item{v}));
  // first_one is the earlier of the two 1s (second of 3, 1, 2, 1); the comparator gives negative,
  // zero or positive as a.v minus b.v.
  const auto first_one = *++list.begin();
  list.Sort(true, [](const Item& a, const Item& b) { return a.v - b.v; });
  EXPECT_EQ(Values(list), (std::vector<int>{1, 1, 2, 3}));
  EXPECT_EQ(list.First(), first_one);  // equal elements keep their order
  list.Sort(false, [](const Item& a, const Item& b) { return a.v - b.v; });
  EXPECT_EQ(Values(list), (std::vector<int>{3, 2, 1, 1}));
}
