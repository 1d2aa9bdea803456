* pool_plots.gs: the two plots of a sitepool run, drawn from its GrADS data
* file: the mean rank histogram of the stations' pooled lines (hour 24) and
* the histogram of their p-values, both in multiples of the height of a flat
* histogram and scaled by the axis limits that the run wrote into its
* text_output.
*
*   run pool_plots.gs POOL_CTL SUMMARY PNG_PREFIX [TITLE ...]
*
* POOL_CTL: the descriptor written by "sitectl sitepool"; the run's hour set
*   must hold 24 and grads_out must be true.
* SUMMARY: the run's text_output.
* PNG_PREFIX: the start of the names of the PNG files; the plots are
*   PNG_PREFIXpooled_rank_histogram.png and PNG_PREFIXp_value_histogram.png.
*   The folder of the prefix is created when it is missing; each file written
*   is named in a line "pool_plots.gs: wrote FILE".
* TITLE: words that open each plot's title, such as "Network synop".

function main(args)
  pool = subwrd(args, 1)
  summary = subwrd(args, 2)
  prefix = subwrd(args, 3)
  if (prefix = '')
    say 'usage: run pool_plots.gs POOL_CTL SUMMARY PNG_PREFIX [TITLE ...]'
    'quit'
    return
  endif
  title = rest_of(args, 4)

  stations = summary_value(summary, 'Number of stations:', 4)
  nbins = summary_value(summary, 'Number of p-value bins:', 5)
  limit_p = summary_value(summary, 'Axis_limit_p_for_GrADS', 2)
  limit_q = summary_value(summary, 'Axis_limit_q_for_GrADS', 2)
  if (nbins = '')
    say 'pool_plots.gs: 'summary' holds no "Number of p-value bins:" line'
    'quit'
    return
  endif

  make_folder_of(prefix)
  'reinit'
  'open 'pool
  if (rc != 0)
    say 'pool_plots.gs: cannot open 'pool
    'quit'
    return
  endif
  'set ens 24'
  if (rc != 0)
    say 'pool_plots.gs: the hour set of the sitepool run holds no hour 24, the pooled lines'
    'quit'
    return
  endif

  bars('q_pooled * 100', 100, limit_q)
  heading = title': mean rank histogram of 'stations' stations'
  'draw string 5.7 8.1 'heading
  'draw xlab rank bin (1: below the 1st quantile, 100: above the 99th)'
  'draw ylab mean relative frequency / flat level (red)'
  if (picture(prefix'pooled_rank_histogram.png', heading) = 0)
    'quit'
    return
  endif

  bars('p_freq * 'nbins, nbins, limit_p)
  heading = title': p-values of 'stations' stations'
  'draw string 5.7 8.1 'heading
  'draw xlab p-value ('nbins' bins from 0 to 1)'
  'draw ylab share of stations / flat level (red)'
  if (picture(prefix'p_value_histogram.png', heading) = 0)
    'quit'
    return
  endif
  'quit'
return

* Bars of expr over levels 1 to n, with the flat level 1 in red; limit, when
* it is a number above 0, is the top of the axis.
function bars(expr, n, limit)
  'clear'
  'set grads off'
  'set timelab off'
  'set parea 1.0 10.4 1.0 7.3'
  'set grid on 3 15'
  'set xlopts 1 4 0.14'
  'set ylopts 1 4 0.14'
  'set x 1'
  'set y 1'
  'set t 1'
  'set lev 0.5 'n + 0.5
  'set xyrev on'
  'set gxout bar'
  'set barbase 0'
  'set bargap 15'
  'set ccolor 4'
  if (valnum(limit) != 0 & limit > 0)
    'set vrange 0 'limit
  endif
  if (n != 100)
    'set xaxis 0 1 'axis_step(n)
  endif
  'd 'expr
  'set gxout line'
  'set ccolor 2'
  'set cmark 0'
  'set cstyle 1'
  'set cthick 6'
  'd const('subwrd(expr, 1)', 1, -a)'
  'set strsiz 0.15'
  'set string 1 c 4 0'
  'draw string 5.7 7.6 their pooled lines (hour 24)'
  'set strsiz 0.2'
  'set string 1 c 6 0'
return

* Label step of the p-value axis: tenths, or fifths for few bins.
function axis_step(n)
  if (n < 10)
    return 0.2
  endif
return 0.1

* Word `word` of the first line of the summary that begins with `label`.
function summary_value(file, label, word)
  value = ''
  length = math_strlen(label)
  while (1)
    res = read(file)
    if (sublin(res, 1) != 0)
      break
    endif
    line = sublin(res, 2)
    if (substr(line, 1, length) = label)
      value = subwrd(line, word)
      break
    endif
  endwhile
  rc = close(file)
return value

* The words of text from word n to the end.
function rest_of(text, n)
  rest = ''
  word = subwrd(text, n)
  while (word != '')
    rest = rest' 'word
    n = n + 1
    word = subwrd(text, n)
  endwhile
return substr(rest, 2, math_strlen(rest))

* Creates the folder that the PNG files go to, the part of the prefix before
* its last slash: GrADS itself writes no picture into a missing folder and
* says nothing.
function make_folder_of(prefix)
  folder = ''
  k = math_strlen(prefix)
  while (k > 1)
    if (substr(prefix, k, 1) = '/')
      folder = substr(prefix, 1, k - 1)
      break
    endif
    k = k - 1
  endwhile
  if (folder != '')
    '!mkdir -p "'folder'"'
  endif
return

* Writes the picture, titled `title`, and checks that the file is there; when
* it is not, says so, naming the file, and returns 0.
function picture(file, title)
  'printim 'file' x1100 y850 white'
  res = read(file)
  if (sublin(res, 1) != 0)
    say 'pool_plots.gs: cannot write 'file': is its folder writable?'
    return 0
  endif
  rc = close(file)
  say 'pool_plots.gs: wrote 'file': 'title
return 1
