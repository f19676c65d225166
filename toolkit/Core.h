#pragma once
// The toolkit's vocabulary, shared by every window and control: objects and components,
// properties, event handlers, exceptions, the silent abort and the integer conversions.
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

using String = std::string;  // UTF-8 text

class TObject {
 public:
  virtual ~TObject() = default;
};

// A component belongs to its owner, which destroys it; the owner of a control is its form.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  int ComponentCount() const { return int(components_.size()); }
  TComponent* Components(int Index) const { return components_.at(Index).get(); }

 protected:
  // Destroys the owned components, newest first.
  void DestroyComponents();

 private:
  TComponent* owner_;
  std::vector<std::unique_ptr<TComponent>> components_;
};

namespace toolkit::detail {
template <class>
struct MemberOf;
template <class C, class R>
struct MemberOf<R (C::*)() const> {
  using Class = C;
  using Type = R;
};
}  // namespace toolkit::detail

// A property: reads and writes go through the owner's getter and setter, so that
// `Label3->Caption = "..."` and `Height = Height + 5` read as the window's design reads.
template <auto Get, auto Set = nullptr>
class Property {
  using Owner = typename toolkit::detail::MemberOf<decltype(Get)>::Class;

 public:
  using Type = std::remove_cvref_t<typename toolkit::detail::MemberOf<decltype(Get)>::Type>;
  // Read-only without a setter. Told by the setter's type: GCC's UndefinedBehaviorSanitizer
  // does not take a comparison of member pointers as a constant expression.
  static constexpr bool Writable = !std::is_null_pointer_v<decltype(Set)>;

  explicit Property(Owner* owner) : owner_(owner) {}
  Property(const Property&) = delete;

  operator Type() const { return (owner_->*Get)(); }
  Type operator()() const { return (owner_->*Get)(); }

  Property& operator=(const Type& value) requires Writable {
    (owner_->*Set)(value);
    return *this;
  }
  Property& operator=(const Property& other) requires Writable { return *this = Type(other); }

  friend bool operator==(const Property& p, const Type& value) { return Type(p) == value; }
  friend bool operator==(const Property& p, const char* value) requires std::same_as<Type, String> {
    return Type(p) == value;
  }

 private:
  Owner* owner_;
};

// Two properties compared by their values (`Position == Min`): one exact candidate, where
// clang would otherwise find each side's comparison with the other converted, and stop.
template <auto Get1, auto Set1, auto Get2, auto Set2>
requires std::same_as < typename Property<Get1, Set1>::Type,
typename Property<Get2, Set2>::Type >
    bool operator==(const Property<Get1, Set1>& a, const Property<Get2, Set2>& b) {
  using Type = typename Property<Get1, Set1>::Type;
  return Type(a) == Type(b);
}

// An event handler as a form's design names it: a method of the form that owns the control
// (`.OnClick = &TForm1::Button1Click`), bound when the event fires. Tests may use lambdas.
template <class... Args>
class TEvent {
 public:
  TEvent() = default;
  template <class Form>
  requires std::derived_from<Form, TObject> TEvent(void (Form::*method)(Args...))
      : call_([method](TObject* owner, Args... args) {
          (static_cast<Form*>(owner)->*method)(std::forward<Args>(args)...);
        }) {}
  template <class F>
  requires std::invocable<F, Args...> &&(!std::is_member_function_pointer_v<F>)TEvent(F handler)
      : call_([handler](TObject*, Args... args) { handler(std::forward<Args>(args)...); }) {}

  explicit operator bool() const { return static_cast<bool>(call_); }
  void operator()(TObject* owner, Args... args) const { call_(owner, std::forward<Args>(args)...); }

 private:
  std::function<void(TObject*, Args...)> call_;
};

using TNotifyEvent = TEvent<TObject*>;

// Exceptions. Every handler the toolkit calls runs inside a guard that drops EAbort
// silently and shows any other exception in a message box; the event loop carries on.
class Exception : public std::exception {
 public:
  explicit Exception(String Msg) : message_(std::move(Msg)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const String& Message() const { return message_; }

 private:
  String message_;
};

class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
};

class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// The silent abort: ends the running handler; what it changed before stays.
[[noreturn]] void Abort();

// Decimal conversions; a text that is not a 32-bit decimal integer raises EConvertError.
int StrToInt(const String& S);
String IntToStr(int Value);

namespace toolkit::detail {
void RegisterUnitVar(std::function<void()> reset);
void ResetUnitVars();
}  // namespace toolkit::detail

// A unit-level variable of the game: zero (value-initialised) each time a program loads,
// so that a second program in the same process does not inherit the first one's counters.
template <class T>
class UnitVar {
 public:
  UnitVar() {
    toolkit::detail::RegisterUnitVar([this] { value_ = T{}; });
  }
  UnitVar(const UnitVar&) = delete;

  operator T() const { return value_; }
  UnitVar& operator=(T value) {
    value_ = value;
    return *this;
  }
  UnitVar& operator+=(T amount) {
    value_ += amount;
    return *this;
  }
  UnitVar& operator-=(T amount) {
    value_ -= amount;
    return *this;
  }
  UnitVar& operator++() {
    ++value_;
    return *this;
  }
  T operator++(int) { return value_++; }

 private:
  T value_{};
};
