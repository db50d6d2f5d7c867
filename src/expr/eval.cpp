// The three grammar levels run as one loop over an explicit stack of
// parenthesis levels, so nesting as deep as the line allows cannot exhaust
// the machine stack. Each level holds what one eval_sum call and the eval_term
// call inside it would hold: the sum's term buffer, the term's factor and
// product buffers. Those scratch numbers are taken only when an operator
// first needs them, so a level without operators costs no width-sized memory.
// A lazily taken buffer starts at zero, exactly as one allocated on entry
// would, so the value a bad factor counts with is unchanged.
#include "expr/eval.h"

#include <cstdio>
#include <cstring>

#include "driver/alloc.h"
#include "number/num.h"

namespace {

void report_factor_error() { std::fputs("*** factor error\n", stdout); }

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Scratch numbers for the levels, taken and given back last in, first out.
// Small numbers come from a block inside the object, so an evaluation at a
// small width allocates nothing from the heap; the others come one by one
// from alloc_zeroed.
class ScratchNumbers {
 public:
  explicit ScratchNumbers(std::int32_t width) : width_(static_cast<std::size_t>(width)) {}
  ScratchNumbers(const ScratchNumbers&) = delete;
  ScratchNumbers& operator=(const ScratchNumbers&) = delete;

  std::size_t mark() const { return used_; }

  // A zero-filled number; *from_heap tells whether `give_back` must free it.
  std::uint8_t* take(bool* from_heap) {
    if (width_ <= sizeof(pool_) - used_) {
      std::uint8_t* p = pool_ + used_;
      used_ += width_;
      std::memset(p, 0, width_);
      *from_heap = false;
      return p;
    }
    *from_heap = true;
    return static_cast<std::uint8_t*>(alloc_zeroed(width_));
  }

  void release_to(std::size_t mark) { used_ = mark; }

 private:
  std::size_t width_;
  std::size_t used_ = 0;
  alignas(8) std::uint8_t pool_[2048];
};

// One parenthesis level (or the level the evaluation was entered at).
struct Level {
  std::uint8_t* sum_dest;
  std::uint8_t* term_dest;  // the sum's destination for its first term, else term_buf
  std::uint8_t* term_buf = nullptr;
  std::uint8_t* factor_buf = nullptr;
  std::uint8_t* product_buf = nullptr;
  std::size_t pool_mark;
  char sum_op = 0;            // '+' or '-' pending for the current term; 0 for the first term
  char term_op = 0;           // '*' or '/' pending for the current factor; 0 for the first factor
  bool factor_stale = false;  // factor_buf still holds a value from an earlier term
  std::uint8_t heap = 0;      // bit per buffer taken from the heap
};

enum : std::uint8_t { kTermBuf = 1, kFactorBuf = 2, kProductBuf = 4 };

// A growable stack of levels. The first few live inside the object; deeper
// nesting grows a block from alloc_zeroed by doubling.
class LevelStack {
 public:
  LevelStack() = default;
  LevelStack(const LevelStack&) = delete;
  LevelStack& operator=(const LevelStack&) = delete;
  ~LevelStack() {
    if (levels_ != inline_) std::free(levels_);
  }

  std::size_t size() const { return size_; }
  std::size_t depth() const { return size_ - 1; }
  Level& top() { return levels_[size_ - 1]; }

  Level& push(std::uint8_t* sum_dest, std::size_t pool_mark) {
    if (size_ == capacity_) grow();
    Level& l = levels_[size_++];
    l = Level{};
    l.sum_dest = sum_dest;
    l.term_dest = sum_dest;
    l.pool_mark = pool_mark;
    return l;
  }

  void pop() { --size_; }

 private:
  void grow() {
    std::size_t cap = capacity_ * 2;
    auto* bigger =
        static_cast<Level*>(alloc_zeroed(static_cast<std::uint64_t>(cap) * sizeof(Level)));
    std::memcpy(static_cast<void*>(bigger), levels_, size_ * sizeof(Level));
    if (levels_ != inline_) std::free(levels_);
    levels_ = bigger;
    capacity_ = cap;
  }

  Level inline_[16];
  Level* levels_ = inline_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 16;
};

enum class Entry { sum, term, factor };

class Evaluator {
 public:
  explicit Evaluator(std::int32_t width) : width_(width), scratch_(width) {}
  ~Evaluator() {
    while (levels_.size() > 0) pop_level();
  }
  Evaluator(const Evaluator&) = delete;
  Evaluator& operator=(const Evaluator&) = delete;

  const char* run(const char* s, std::uint8_t* dest, Entry entry);

 private:
  enum class Step {
    sum_start,
    sum_loop,
    sum_done,
    term_start,
    term_loop,
    term_done,
    factor,
    factor_done
  };

  std::uint8_t* take(Level& l, std::uint8_t** slot, std::uint8_t bit) {
    if (*slot == nullptr) {
      bool from_heap;
      *slot = scratch_.take(&from_heap);
      if (from_heap) l.heap |= bit;
    }
    return *slot;
  }

  void pop_level() {
    Level& l = levels_.top();
    if (l.heap & kTermBuf) std::free(l.term_buf);
    if (l.heap & kFactorBuf) std::free(l.factor_buf);
    if (l.heap & kProductBuf) std::free(l.product_buf);
    scratch_.release_to(l.pool_mark);
    levels_.pop();
  }

  std::int32_t width_;
  ScratchNumbers scratch_;
  LevelStack levels_;
};

const char* Evaluator::run(const char* s, std::uint8_t* dest, Entry entry) {
  const std::size_t w = static_cast<std::size_t>(width_);
  levels_.push(dest, scratch_.mark());
  std::uint8_t* target = dest;  // where the next factor is evaluated into
  Step step = entry == Entry::sum    ? Step::sum_start
              : entry == Entry::term ? Step::term_start
                                     : Step::factor;
  for (;;) {
    Level& l = levels_.top();
    switch (step) {
      case Step::sum_start:
        std::memset(l.sum_dest, 0, w);
        s = skip_blanks(s);
        // A leading sign leaves the first term out: the sum starts from zero.
        step = (*s == '+' || *s == '-') ? Step::sum_loop : Step::term_start;
        break;

      case Step::term_start:
        l.term_op = 0;
        if (l.factor_buf != nullptr) l.factor_stale = true;
        target = l.term_dest;
        step = Step::factor;
        break;

      case Step::factor:
        s = skip_blanks(s);
        if (*s == '(') {
          ++s;
          levels_.push(target, scratch_.mark());
          step = Step::sum_start;
        } else if (is_digit(*s)) {
          s = num_from_decimal(s, target, width_);
          step = Step::factor_done;
        } else {
          // The factor keeps whatever its destination holds.
          report_factor_error();
          step = Step::factor_done;
        }
        break;

      case Step::factor_done:
        if (levels_.depth() == 0 && entry == Entry::factor) return s;
        if (l.term_op == '*') {
          num_mul(l.term_dest, l.factor_buf, l.product_buf, width_);
          std::memcpy(l.term_dest, l.product_buf, w);
        } else if (l.term_op == '/') {
          num_divmod(l.term_dest, l.factor_buf, l.product_buf, width_);
        }
        step = Step::term_loop;
        break;

      case Step::term_loop:
        s = skip_blanks(s);
        if (*s == '*' || *s == '/') {
          l.term_op = *s++;
          take(l, &l.product_buf, kProductBuf);
          take(l, &l.factor_buf, kFactorBuf);
          if (l.factor_stale) {
            // A new term has a fresh factor buffer.
            std::memset(l.factor_buf, 0, w);
            l.factor_stale = false;
          }
          target = l.factor_buf;
          step = Step::factor;
        } else {
          step = Step::term_done;
        }
        break;

      case Step::term_done:
        if (levels_.depth() == 0 && entry == Entry::term) return s;
        if (l.sum_op == '+') {
          num_add(l.sum_dest, l.term_buf, width_, 0);
        } else if (l.sum_op == '-') {
          num_sub(l.sum_dest, l.term_buf, width_);
        }
        step = Step::sum_loop;
        break;

      case Step::sum_loop:
        s = skip_blanks(s);
        if (*s == '+' || *s == '-') {
          l.sum_op = *s++;
          l.term_dest = take(l, &l.term_buf, kTermBuf);
          step = Step::term_start;
        } else {
          step = Step::sum_done;
        }
        break;

      case Step::sum_done:
        if (levels_.depth() == 0) return s;
        pop_level();
        s = skip_blanks(s);
        if (*s == ')') {
          ++s;
        } else {
          // Unclosed: the factor counts with the inner sum as far as it went.
          report_factor_error();
        }
        step = Step::factor_done;
        break;
    }
  }
}

}  // namespace

const char* skip_blanks(const char* cursor) {
  while (*cursor == ' ') ++cursor;
  return cursor;
}

const char* eval_sum(const char* cursor, std::uint8_t* dest, std::int32_t width) {
  return Evaluator(width).run(cursor, dest, Entry::sum);
}

const char* eval_term(const char* cursor, std::uint8_t* dest, std::int32_t width) {
  return Evaluator(width).run(cursor, dest, Entry::term);
}

const char* eval_factor(const char* cursor, std::uint8_t* dest, std::int32_t width) {
  return Evaluator(width).run(cursor, dest, Entry::factor);
}
