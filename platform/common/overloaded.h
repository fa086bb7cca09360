#pragma once
// One callable made of several lambdas, for std::visit over a variant:
// std::visit(common::Overloaded{[](const A&) {...}, [](const B&) {...}}, v).

namespace common {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace common
