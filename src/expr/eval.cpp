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
#include <new>

#include "alloc/alloc.h"
#include "expr/quick_path.h"
#include "expr/value.h"
#include "number/digits.h"
#include "number/num.h"

namespace {

constexpr char kFactorError[] = "*** factor error\n";

// The messages of the standalone entry points go straight to the stream,
// which holds nothing back from a later failure's message.
class StreamOutput final : public EvalOutput {
 public:
  void message(const char* text, std::size_t length) override {
    std::fwrite(text, 1, length, stdout);
  }
  void settle() override {}
};

// Scratch numbers for the levels, taken and given back last in, first out.
// Small numbers come from a block inside the object, so an evaluation at a
// small width allocates nothing from the heap; the others come one by one
// from alloc_zeroed.
class ScratchNumbers {
 public:
  ScratchNumbers(std::size_t size, EvalOutput& out) : size_(size), out_(out) {}
  ScratchNumbers(const ScratchNumbers&) = delete;
  ScratchNumbers& operator=(const ScratchNumbers&) = delete;

  std::size_t mark() const { return used_; }

  // A zero-filled number; *from_heap tells whether it must be freed.
  std::uint8_t* take(bool* from_heap) {
    if (size_ <= sizeof(pool_) - used_) {
      std::uint8_t* p = pool_ + used_;
      used_ += size_;
      std::memset(p, 0, size_);
      *from_heap = false;
      return p;
    }
    *from_heap = true;
    out_.settle();
    return static_cast<std::uint8_t*>(alloc_zeroed(size_));
  }

  void release_to(std::size_t mark) { used_ = mark; }

 private:
  std::size_t size_;
  EvalOutput& out_;
  std::size_t used_ = 0;
  alignas(8) std::uint8_t pool_[kEvalInlineScratch];
};

// One parenthesis level (or the level the evaluation was entered at).
struct Level {
  Value* sum_dest;
  Value* term_dest;  // the sum's destination for its first term, else &term_buf
  Value term_buf{nullptr, 0};
  Value factor_buf{nullptr, 0};
  std::uint8_t* product_buf = nullptr;
  std::size_t pool_mark;
  char sum_op = 0;            // '+' or '-' pending for the current term; 0 for the first term
  char term_op = 0;           // '*' or '/' pending for the current factor; 0 for the first factor
  bool factor_stale = false;  // factor_buf still holds a value from an earlier term
  std::uint8_t heap = 0;      // bit per buffer taken from the heap
};

enum : std::uint8_t { kTermBuf = 1, kFactorBuf = 2, kProductBuf = 4 };

// The stack of levels. A level points into the level below it (its sum's
// destination is that level's term or factor buffer, with the bound kept
// beside it), so levels never move: the first few live inside the object,
// and deeper nesting adds blocks from alloc_zeroed, each twice the size of
// the one below. Blocks stay until the evaluation ends, so nesting up and
// down across a block's edge does not allocate every time.
class LevelStack {
 public:
  explicit LevelStack(EvalOutput& out) : out_(out) {}
  LevelStack(const LevelStack&) = delete;
  LevelStack& operator=(const LevelStack&) = delete;
  ~LevelStack() {
    for (Block* b = first_.above; b != nullptr;) {
      Block* above = b->above;
      std::free(b);
      b = above;
    }
  }

  std::size_t size() const { return size_; }
  std::size_t depth() const { return size_ - 1; }
  Level& top() { return block_->levels[in_block_ - 1]; }

  Level& push(Value* sum_dest, std::size_t pool_mark) {
    if (in_block_ == block_->capacity) climb();
    ++size_;
    Level& l = *new (&block_->levels[in_block_++]) Level{};
    l.sum_dest = sum_dest;
    l.term_dest = sum_dest;
    l.pool_mark = pool_mark;
    return l;
  }

  void pop() {
    --size_;
    if (--in_block_ == 0 && block_->below != nullptr) {
      block_ = block_->below;
      in_block_ = block_->capacity;
    }
  }

 private:
  struct Block {
    Block* below;
    Block* above;
    std::size_t capacity;
    Level* levels;  // `capacity` of them; for a block from the heap, right after it
  };
  static_assert(sizeof(Block) % alignof(Level) == 0);

  void climb() {
    if (block_->above == nullptr) {
      out_.settle();
      const std::size_t capacity = block_->capacity * 2;
      auto* b = static_cast<Block*>(
          alloc_zeroed(sizeof(Block) + static_cast<std::uint64_t>(capacity) * sizeof(Level)));
      *b = Block{block_, nullptr, capacity, reinterpret_cast<Level*>(b + 1)};
      block_->above = b;
    }
    block_ = block_->above;
    in_block_ = 0;
  }

  static constexpr std::size_t kInlineLevels = 16;
  EvalOutput& out_;
  // Raw storage: levels are constructed as they are pushed.
  alignas(Level) unsigned char inline_storage_[kInlineLevels * sizeof(Level)];
  Block first_{nullptr, nullptr, kInlineLevels, reinterpret_cast<Level*>(inline_storage_)};
  Block* block_ = &first_;
  std::size_t in_block_ = 0;
  std::size_t size_ = 0;
};

enum class Entry { sum, term, factor };

// The evaluator proper. Its numbers are Values (value.h): every operation
// costs by the size of the values it meets, not by the width.
class Evaluator {
 public:
  // `limit`, where given, is just past the line's NUL: the bytes before it
  // may be read ahead of the cursor (value_literal).
  Evaluator(std::size_t width, EvalOutput& out, limb::TransformPath path, const char* limit)
      : width_(width), out_(out), path_(path), limit_(limit), scratch_(width, out), levels_(out) {}
  ~Evaluator() {
    while (levels_.size() > 0) pop_level();
  }
  Evaluator(const Evaluator&) = delete;
  Evaluator& operator=(const Evaluator&) = delete;

  const char* run(const char* s, Value* dest, Entry entry);

 private:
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
    if (l.heap & kTermBuf) std::free(l.term_buf.bytes);
    if (l.heap & kFactorBuf) std::free(l.factor_buf.bytes);
    if (l.heap & kProductBuf) std::free(l.product_buf);
    scratch_.release_to(l.pool_mark);
    levels_.pop();
  }

  void report_factor_error() { out_.message(kFactorError, sizeof kFactorError - 1); }

  const std::size_t width_;
  EvalOutput& out_;
  const limb::TransformPath path_;
  const char* const limit_;
  ScratchNumbers scratch_;
  LevelStack levels_;
};

const char* Evaluator::run(const char* s, Value* dest, Entry entry) {
  // The labels are the rules of the grammar (eval.h); every step names its
  // successor directly, and only the entry point and the return from a
  // parenthesised sum depend on the data.
  Level* l = &levels_.push(dest, scratch_.mark());
  Value* target = dest;  // where the next factor is evaluated into
  if (entry == Entry::term) goto term_rule;
  if (entry == Entry::factor) goto factor_rule;

sum_rule:  // sum := [term] { ("+" | "-") term }
  value_clear(*l->sum_dest);
  s = skip_blanks(s);
  // A leading sign leaves the first term out: the sum starts from zero.
  if (*s == '+' || *s == '-') goto sum_more_terms;

term_rule:  // term := factor { ("*" | "/") factor }
  l->term_op = 0;
  if (l->factor_buf.bytes != nullptr) l->factor_stale = true;
  target = l->term_dest;

factor_rule:  // factor := "(" sum ")" | digits
  s = skip_blanks(s);
  if (digits::is_digit(*s)) {
    s = value_literal(s, *target, width_, path_, limit_);
  } else if (*s == '(') {
    ++s;
    l = &levels_.push(target, scratch_.mark());
    goto sum_rule;
  } else {
    // The factor keeps whatever its destination holds.
    report_factor_error();
  }

term_more_factors:  // the factor is in; { ("*" | "/") factor }
  if (entry == Entry::factor && levels_.depth() == 0) return s;
  if (l->term_op == '*') {
    value_mul(*l->term_dest, l->factor_buf, l->product_buf, width_, path_);
  } else if (l->term_op == '/') {
    value_div(*l->term_dest, l->factor_buf, l->product_buf, width_, path_);
  }
  s = skip_blanks(s);
  if (*s == '*' || *s == '/') {
    l->term_op = *s++;
    take(*l, &l->product_buf, kProductBuf);
    take(*l, &l->factor_buf.bytes, kFactorBuf);
    if (l->factor_stale) {
      // A new term has a fresh factor buffer.
      value_clear(l->factor_buf);
      l->factor_stale = false;
    }
    target = &l->factor_buf;
    goto factor_rule;
  }

  // The term is complete.
  if (entry == Entry::term && levels_.depth() == 0) return s;
  if (l->sum_op == '+') {
    value_add(*l->sum_dest, l->term_buf, width_);
  } else if (l->sum_op == '-') {
    value_sub(*l->sum_dest, l->term_buf, width_);
  }

sum_more_terms:  // { ("+" | "-") term }
  s = skip_blanks(s);
  if (*s == '+' || *s == '-') {
    l->sum_op = *s++;
    take(*l, &l->term_buf.bytes, kTermBuf);
    l->term_dest = &l->term_buf;
    goto term_rule;
  }

  // The sum is complete: the entry's, or the inside of a "(" sum ")" factor.
  if (levels_.depth() == 0) return s;
  pop_level();
  l = &levels_.top();
  s = skip_blanks(s);
  if (*s == ')') {
    ++s;
  } else {
    // Unclosed: the factor counts with the inner sum as far as it went.
    report_factor_error();
  }
  goto term_more_factors;
}

// The general evaluator, entered at one of the grammar's rules, on a
// destination whose bytes from dest.used up are zero; leaves that bound
// updated. Kept out of line: the quick path's callers should not pay for its
// frame.
[[gnu::noinline]] const char* run_general(const char* s, Value& dest, std::int32_t width,
                                          Entry entry, EvalOutput& out, limb::TransformPath path,
                                          const char* limit) {
  // Above this width any operation on the numbers may allocate.
  if (width > kNumHeapFreeWidth) out.settle();
  return Evaluator(static_cast<std::size_t>(width), out, path, limit).run(s, &dest, entry);
}

const char* run_general(const char* s, Value& dest, std::int32_t width, Entry entry,
                        limb::TransformPath path = num_fastest_path(),
                        const char* limit = nullptr) {
  StreamOutput out;
  return run_general(s, dest, width, entry, out, path, limit);
}

// A caller's destination, of which nothing is known.
Value whole(std::uint8_t* dest, std::int32_t width) {
  return Value{dest, static_cast<std::size_t>(width)};
}

}  // namespace

const char* skip_blanks(const char* cursor) {
  while (*cursor == ' ') ++cursor;
  return cursor;
}

const char* eval_sum(const char* cursor, std::uint8_t* dest, std::int32_t width) {
  if (width <= kQuickMaxWidth) {
    if (const char* after = quick_sum(cursor, std::strlen(cursor), false, width, dest)) {
      return after;
    }
  }
  Value d = whole(dest, width);
  return run_general(cursor, d, width, Entry::sum);
}

const char* eval_term(const char* cursor, std::uint8_t* dest, std::int32_t width) {
  Value d = whole(dest, width);
  return run_general(cursor, d, width, Entry::term);
}

const char* eval_factor(const char* cursor, std::uint8_t* dest, std::int32_t width) {
  Value d = whole(dest, width);
  return run_general(cursor, d, width, Entry::factor);
}

const char* eval_line(const char* line, std::size_t length, bool padded, std::uint8_t* dest,
                      std::int32_t width, std::size_t* used, EvalOutput& out) {
  if (width <= kQuickMaxWidth) {
    if (const char* after = quick_sum(line, length, padded, width, dest)) {
      *used = static_cast<std::size_t>(width);
      return after;
    }
  }
  Value d{dest, *used};
  const char* after =
      run_general(line, d, width, Entry::sum, out, num_fastest_path(), line + length + 1);
  *used = d.used;
  return after;
}

const char* eval_line_general(const char* line, std::uint8_t* dest, std::int32_t width,
                              std::size_t* used) {
  return eval_line_general(line, dest, width, used, num_fastest_path());
}

const char* eval_line_general(const char* line, std::uint8_t* dest, std::int32_t width,
                              std::size_t* used, limb::TransformPath path) {
  Value d{dest, *used};
  const char* after = run_general(line, d, width, Entry::sum, path);
  *used = d.used;
  return after;
}
