// What a form offers to its description (see form_description.h): fields
// that components are stored into and handlers that events are bound to,
// each by name.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <variant>

#include "platform/components.h"

class Published {
 public:
  using Handler =
      std::variant<TNotifyEvent, TKeyEvent, TMouseEvent, TMouseMoveEvent, TMouseWheelUpDownEvent>;
  struct Field {
    std::string className;
    std::function<void(TComponent*)> store;
  };

  template <class T>
  void AddField(const char* name, T*& slot) {
    fields_[name] = Field{T::ClassName, [&slot](TComponent* c) { slot = static_cast<T*>(c); }};
  }
  // Publishes a member function of `form` as a handler.
  template <class C, class... Args>
  void AddHandler(const char* name, C* form, void (C::*method)(Args...)) {
    handlers_[name] = Handler(std::function<void(Args...)>(
        [form, method](Args... args) { (form->*method)(std::forward<Args>(args)...); }));
  }

  const Field* FindField(const std::string& name) const;
  const Handler* FindHandler(const std::string& name) const;
  const std::map<std::string, Field>& Fields() const { return fields_; }

 private:
  std::map<std::string, Field> fields_;
  std::map<std::string, Handler> handlers_;
};
