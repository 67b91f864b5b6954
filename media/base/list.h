// ObjList<T>: a doubly linked list of shared records, appended at the end and
// walked in insertion order. The element being visited (or any other) may be
// removed during the walk: a removed node keeps its forward link, so a walk
// standing on it still finds the rest of the list.
#pragma once
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace media {

template <typename T>
class ObjList {
  struct Node {
    std::shared_ptr<T> value;
    std::shared_ptr<Node> next;
    std::weak_ptr<Node> prev;
    bool linked = true;
  };

 public:
  using Ptr = std::shared_ptr<T>;

  class iterator {
   public:
    explicit iterator(std::shared_ptr<Node> n) : node_(std::move(n)) { SkipDead(); }
    const Ptr& operator*() const { return node_->value; }
    const Ptr& operator->() const { return node_->value; }
    iterator& operator++() {
      node_ = node_->next;
      SkipDead();
      return *this;
    }
    bool operator==(const iterator& o) const { return node_ == o.node_; }
    bool operator!=(const iterator& o) const { return node_ != o.node_; }

   private:
    friend class ObjList;
    void SkipDead() {
      while (node_ && !node_->linked) node_ = node_->next;
    }
    std::shared_ptr<Node> node_;
  };

  ObjList() = default;
  ObjList(const ObjList&) = delete;
  ObjList& operator=(const ObjList&) = delete;
  ObjList(ObjList&& other) noexcept { Take(other); }
  // Drops this list's elements (unlinked one by one, as Clear does) and takes
  // the other's, leaving it empty: a module resets its state by assigning a
  // fresh struct that holds lists.
  ObjList& operator=(ObjList&& other) noexcept {
    if (this != &other) {
      Clear();
      Take(other);
    }
    return *this;
  }
  ~ObjList() { Clear(); }

  void AddLast(Ptr value) {
    auto n = std::make_shared<Node>();
    n->value = std::move(value);
    n->prev = tail_;
    if (tail_) tail_->next = n;
    else head_ = n;
    tail_ = n;
    ++count_;
  }

  // Removes the first node holding this record; false when it is not listed.
  bool Remove(const Ptr& value) {
    for (auto n = head_; n; n = n->next) {
      if (n->linked && n->value == value) {
        Unlink(n);
        return true;
      }
    }
    return false;
  }

  // Removes the element an iterator stands on, in constant time; the
  // iterator can still advance afterwards.
  void RemoveAt(const iterator& at) {
    if (at.node_ && at.node_->linked) Unlink(at.node_);
  }

  void Clear() {
    // Unlink one by one so that long lists do not recurse in the destructor
    // and walks in progress end cleanly.
    while (head_) Unlink(head_);
  }

  int Count() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }
  Ptr First() const { return head_ ? head_->value : nullptr; }
  Ptr Last() const { return tail_ ? tail_->value : nullptr; }

  iterator begin() const { return iterator(head_); }
  iterator end() const { return iterator(nullptr); }

  // Stable sort; compare returns negative, zero or positive.
  void Sort(bool ascending, const std::function<int(const T&, const T&)>& compare) {
    std::vector<Ptr> items;
    items.reserve(static_cast<size_t>(count_));
    for (const Ptr& p : *this) items.push_back(p);
    std::stable_sort(items.begin(), items.end(), [&](const Ptr& a, const Ptr& b) {
      const int c = compare(*a, *b);
      return ascending ? c < 0 : c > 0;
    });
    Clear();
    for (Ptr& p : items) AddLast(std::move(p));
  }

 private:
  void Take(ObjList& other) {
    head_ = std::move(other.head_);
    tail_ = std::move(other.tail_);
    count_ = other.count_;
    other.head_.reset();
    other.tail_.reset();
    other.count_ = 0;
  }

  void Unlink(const std::shared_ptr<Node>& node) {
    std::shared_ptr<Node> n = node;  // keep alive while relinking
    auto prev = n->prev.lock();
    if (prev) prev->next = n->next;
    else head_ = n->next;
    if (n->next) n->next->prev = prev;
    else tail_ = prev;
    n->linked = false;  // n->next stays, so an iterator on n can still advance
    --count_;
  }

  std::shared_ptr<Node> head_, tail_;
  int count_ = 0;
};

}  // namespace media
