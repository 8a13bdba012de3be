d[10][]First
[30][]Zażółć gęślą jaźń
