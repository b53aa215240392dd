// The model reader's check that reductions always come to an end: a damaged
// table can make the driver reduce and go to a state that reduces again, for
// ever, without taking a token.
#include <algorithm>
#include <map>
#include <vector>

#include "ppmgrammar.h"

namespace {

// The cycle search gives up past this many steps; no real model comes near.
const long long kStepBudget = 200000000;

}  // namespace

// The transitions the driver can really take. A shift from a state it can
// reach always can; a goto only where a reduction can pop the stack down to
// that state, which depends on the gotos found so far, so they are found
// round by round until nothing changes. Then: every state the driver can
// stand on after reducing by a production in a state. It pops the right
// side's length of states (any path into the state, as the stack is always
// one) and goes on by the left side from the state under them.
class PPMGrammar::ReductionGraph {
public:
  explicit ReductionGraph(const PPMGrammar& g)
      : g(g), mark(g.noOfStatesM, -1), into(g.noOfStatesM), reached(g.noOfStatesM, 0),
        reductions(g.noOfStatesM) {
    const int states = g.noOfStatesM;
    for (int s = 0; s < states; ++s) {
      std::vector<int>& list = reductions[s];
      int target = 0;
      if (g.lookup(s, -1, target, nullptr) == Entry::reduce) list.push_back(target);
      for (int n = 0; n < g.noOfSymbolsM; ++n)
        if (!g.isNonTerminal(n) && g.lookup(s, n, target, nullptr) == Entry::reduce)
          list.push_back(target);
      std::sort(list.begin(), list.end());
      list.erase(std::unique(list.begin(), list.end()), list.end());
      list.erase(std::remove_if(list.begin(), list.end(), [&](int p) { return !g.production(p); }),
                 list.end());
      steps += g.noOfSymbolsM;
    }
    std::vector<int> fresh(1, 0);
    reached[0] = 1;
    for (bool changed = true; changed && steps <= kStepBudget;) {
      changed = false;
      for (size_t i = 0; i < fresh.size(); ++i) {
        int q = fresh[i];
        for (int n = 0; n < g.noOfSymbolsM; ++n) {
          const Cell& cell = g.cellsM[(long long)q * g.noOfSymbolsM + n];
          if (cell.action == Entry::shift && !g.isNonTerminal(n)) changed |= edge(q, cell.target, fresh);
        }
        steps += g.noOfSymbolsM;
      }
      fresh.clear();
      for (int s = 0; s < states; ++s) {
        if (!reached[s]) continue;
        for (int p : reductions[s]) {
          const PPMProduction& production = g.productionsM[p];
          for (int q : below(s, production.length)) {
            const Cell& cell = g.cellsM[(long long)q * g.noOfSymbolsM + production.lhs];
            if (cell.action != Entry::error) changed |= edge(q, cell.target, fresh);
          }
        }
      }
    }
  }

  bool reachable(int state) const { return reached[state] != 0; }

  const std::vector<int>& after(int state, int production) {
    long long key = (long long)state * (g.noOfProductionsM + 1) + production;
    auto found = memo.find(key);
    if (found != memo.end()) return found->second;
    std::vector<int>& result = memo[key];
    const PPMProduction& p = g.productionsM[production];
    for (int q : below(state, p.length)) {
      int to = g.target(q, p.lhs);
      if (to >= 0 && to < g.noOfStatesM) result.push_back(to);
    }
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
  }

  long long steps = 0;

private:
  // A transition q to r; true when it is new.
  bool edge(int q, int r, std::vector<int>& fresh) {
    if (r < 0 || r >= g.noOfStatesM) return false;
    std::vector<int>& list = into[r];
    if (std::find(list.begin(), list.end(), q) != list.end()) return false;
    list.push_back(q);
    if (!reached[r]) {
      reached[r] = 1;
      fresh.push_back(r);
    }
    return true;
  }

  // The states `length` transitions below a state.
  std::vector<int> below(int state, int length) {
    std::vector<int> layer(1, state), next;
    for (int k = 0; k < length && !layer.empty(); ++k) {
      ++stamp;
      next.clear();
      for (int r : layer)
        for (int q : into[r]) {
          ++steps;
          if (mark[q] != stamp) {
            mark[q] = stamp;
            next.push_back(q);
          }
        }
      layer.swap(next);
      // A long right side goes round the same states again.
      if (steps > kStepBudget) break;
    }
    return layer;
  }

  const PPMGrammar& g;
  std::map<long long, std::vector<int>> memo;
  std::vector<int> mark;
  int stamp = 0;
  std::vector<std::vector<int>> into;
  std::vector<char> reached;
  std::vector<std::vector<int>> reductions;
};

namespace {

// Reductions with one token in hand: node i is a state that reduces on it,
// with the cost (right side's length - 1) of each step.
struct TokenGraph {
  std::vector<int> first, to;
  std::vector<long long> cost;
};

// True when some cycle's costs add up to 0 or less, i.e. the stack does not
// shrink round it. Costs are scaled so that such a cycle is a negative one,
// found by Bellman-Ford within each strongly connected part.
bool HasNonShrinkingCycle(const TokenGraph& graph, long long& steps) {
  const int n = (int)graph.first.size() - 1;
  // Tarjan's strongly connected parts, iteratively.
  std::vector<int> index(n, -1), low(n, 0), part(n, -1), stack, work;
  std::vector<char> onStack(n, 0);
  std::vector<int> edgeAt(n, 0);
  int counter = 0, parts = 0;
  for (int root = 0; root < n; ++root) {
    if (index[root] >= 0) continue;
    work.push_back(root);
    while (!work.empty()) {
      int v = work.back();
      if (index[v] < 0) {
        index[v] = low[v] = counter++;
        edgeAt[v] = graph.first[v];
        stack.push_back(v);
        onStack[v] = 1;
      }
      if (edgeAt[v] < graph.first[v + 1]) {
        int w = graph.to[edgeAt[v]++];
        ++steps;
        if (index[w] < 0)
          work.push_back(w);
        else if (onStack[w])
          low[v] = std::min(low[v], index[w]);
        continue;
      }
      work.pop_back();
      if (!work.empty()) low[work.back()] = std::min(low[work.back()], low[v]);
      if (low[v] == index[v]) {
        for (;;) {
          int w = stack.back();
          stack.pop_back();
          onStack[w] = 0;
          part[w] = parts;
          if (w == v) break;
        }
        ++parts;
      }
    }
  }
  std::vector<std::vector<int>> members(parts);
  for (int v = 0; v < n; ++v) members[part[v]].push_back(v);
  std::vector<long long> dist(n, 0);
  for (const std::vector<int>& m : members) {
    const long long size = (long long)m.size();
    bool inner = false;
    for (int v : m)
      for (int e = graph.first[v]; e < graph.first[v + 1] && !inner; ++e)
        if (part[graph.to[e]] == part[v]) inner = true;
    if (!inner) continue;
    for (long long round = 0; round <= size; ++round) {
      bool relaxed = false;
      for (int v : m)
        for (int e = graph.first[v]; e < graph.first[v + 1]; ++e) {
          int w = graph.to[e];
          ++steps;
          if (part[w] != part[v]) continue;
          long long c = graph.cost[e] * (size + 1) - 1;
          if (dist[v] + c < dist[w]) {
            dist[w] = dist[v] + c;
            relaxed = true;
          }
        }
      if (!relaxed) break;
      if (round == size) return true;
      if (steps > kStepBudget) return true;
    }
  }
  return false;
}

}  // namespace

bool PPMGrammar::reductionsEnd() const {
  const int states = noOfStatesM;
  if (states <= 0) return true;
  ReductionGraph reductions(*this);
  if (reductions.steps > kStepBudget) return false;
  // The tokens the scanner can hand over, and -1 for one of no symbol (a
  // fixed field without its symbol), which only defaults reduce on.
  std::vector<int> tokens(1, -1);
  for (int n = 0; n < noOfSymbolsM; ++n)
    if (!isNonTerminal(n)) tokens.push_back(n);
  std::vector<int> node(states, -1), reduceBy(states, 0);
  for (int t : tokens) {
    std::vector<int> reducing;
    for (int s = 0; s < states; ++s) {
      int target = 0;
      node[s] = -1;
      if (reductions.reachable(s) && lookup(s, t, target, nullptr) == Entry::reduce &&
          production(target)) {
        node[s] = (int)reducing.size();
        reduceBy[s] = target;
        reducing.push_back(s);
      }
    }
    reductions.steps += states;
    if (reducing.empty()) continue;
    TokenGraph graph;
    graph.first.push_back(0);
    for (int s : reducing) {
      const PPMProduction& p = productionsM[reduceBy[s]];
      for (int u : reductions.after(s, reduceBy[s])) {
        if (node[u] < 0) continue;
        graph.to.push_back(node[u]);
        graph.cost.push_back((long long)p.length - 1);
      }
      graph.first.push_back((int)graph.to.size());
    }
    if (HasNonShrinkingCycle(graph, reductions.steps)) return false;
    if (reductions.steps > kStepBudget) return false;
  }
  return true;
}
