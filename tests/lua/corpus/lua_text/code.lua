local t = {} for i = 1, 10 do t[i] = i * 0.5 end total = #t
