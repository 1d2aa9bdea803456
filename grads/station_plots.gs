* station_plots.gs: the plots of one station, drawn from the files that a
* sitechart run writes. For each six-hourly slot (00, 06, 12, 18 UTC) the
* values of every year of the date window beside the seven quantiles of the
* day, and the rank histogram of each slot and the pooled one with its MSD and
* p-value. The colours of the years, the vertical ranges and the labels come
* from the run's command files.
*
*   run station_plots.gs SERIES_CTL HISTOGRAM_CTL OUT_DIR PNG_PREFIX [hours=HH,...] [TITLE ...]
*
* SERIES_CTL, HISTOGRAM_CTL: descriptors written by "sitectl sitechart"; give
*   - for HISTOGRAM_CTL when the run had include_rank_histograms false.
* OUT_DIR: the run's out_dir, the prefix of its command files.
* PNG_PREFIX: the start of the names of the PNG files; the plots are
*   PNG_PREFIXtime_series_00.png ... _18.png and PNG_PREFIXrank_histogram_00.png
*   ... _18.png and PNG_PREFIXrank_histogram_pooled.png. The folder of the
*   prefix is created when it is missing; each file written is named in a line
*   "station_plots.gs: wrote FILE".
* hours=HH,...: the slots to draw, such as "hours=00,12,24" (24: the pooled
*   histogram); a slot without values would only read "Entire Grid
*   Undefined". Without it every slot is drawn.
* TITLE: words that open each plot's title, such as "Station 10637".

function main(args)
  series = subwrd(args, 1)
  histograms = subwrd(args, 2)
  outdir = subwrd(args, 3)
  prefix = subwrd(args, 4)
  if (prefix = '')
    say 'usage: run station_plots.gs SERIES_CTL HISTOGRAM_CTL OUT_DIR PNG_PREFIX [hours=HH,...] [TITLE ...]'
    'quit'
    return
  endif
  drawn = '00,06,12,18,24'
  title = rest_of(args, 5)
  word = subwrd(args, 5)
  if (substr(word, 1, 6) = 'hours=')
    drawn = substr(word, 7, math_strlen(word))
    title = rest_of(args, 6)
  endif

  make_folder_of(prefix)
  'reinit'
  'open 'series
  if (rc != 0)
    say 'station_plots.gs: cannot open 'series
    'quit'
    return
  endif
  'q file 1'
  years = sublin(result, 1)
  year1 = subwrd(years, 5)
  year2 = subwrd(years, 7)
  hours = '00 06 12 18'

  slot = 1
  while (slot <= 4)
    hh = subwrd(hours, slot)
    if (listed(drawn, hh))
      time_series(slot, hh, year1, year2, outdir, title)
      if (picture(prefix'time_series_'hh'.png', title', 'hh' UTC') = 0)
        'quit'
        return
      endif
    endif
    slot = slot + 1
  endwhile

  if (histograms != '-')
    'open 'histograms
    if (rc != 0)
      say 'station_plots.gs: cannot open 'histograms
      'quit'
      return
    endif
    slot = 1
    while (slot <= 5)
      if (slot = 5)
        hh = '24'
        name = 'pooled'
        labels = outdir'msd_and_p-value'
        what = 'all hours pooled'
      else
        hh = subwrd(hours, slot)
        name = hh
        labels = outdir'msd_and_p-value_'name
        what = name' UTC'
      endif
      if (listed(drawn, hh))
        rank_histogram(slot, labels, outdir, title' rank histogram, 'what)
        if (picture(prefix'rank_histogram_'name'.png', title' rank histogram, 'what) = 0)
          'quit'
          return
        endif
      endif
      slot = slot + 1
    endwhile
  endif
  'quit'
return

* The values of every year at one slot, one colour per year as
* time_series_commands sets them, and the seven quantiles in black.
function time_series(slot, hh, year1, year2, outdir, title)
  'clear'
  'set dfile 1'
  'set x 1'
  'set y 1'
  'set z 1'
  'set e 'slot
  'set t 1 365'
  common_settings()
  range = line_of(outdir'vrange_commands', slot)
  if (range != '' & find(range, '*') = 0)
    ''range
  endif
  'exec 'outdir'time_series_commands ts'

* Quantiles 1 and 99 thin and dashed, 10 and 90 dotted, 25 and 75 dashed,
* the median solid.
  styles = '3 5 2 1 2 5 3'
  widths = '6 6 8 12 8 6 6'
  q = 1
  while (q <= 7)
    'set ccolor 1'
    'set cmark 0'
    'set cstyle 'subwrd(styles, q)
    'set cthick 'subwrd(widths, q)
    'd quant(z='q')'
    q = q + 1
  endwhile

  'set strsiz 0.2'
  'set string 1 c 6 0'
  'draw string 5.7 8.1 'title', 'hh' UTC: values 'year1'-'year2
  'set strsiz 0.13'
  'set string 1 c 4 0'
  'draw string 5.7 7.65 quantiles (black): 1 and 99 short dashes, 10 and 90 dots, 25 and 75 long dashes, 50 solid'
  'draw ylab value'
  year_legend(outdir, year1)
return

* A row of the years with the colour that time_series_commands gives each.
function year_legend(outdir, year1)
  file = outdir'time_series_commands'
  colours = ''
  count = 0
  while (1)
    res = read(file)
    if (sublin(res, 1) != 0)
      break
    endif
    line = sublin(res, 2)
    if (subwrd(line, 2) = 'ccolor')
      colours = colours' 'subwrd(line, 3)
      count = count + 1
    endif
  endwhile
  rc = close(file)
  if (count = 0)
    return
  endif
  step = 1
  while (count / step > 16)
    step = step + 1
  endwhile
  width = 9.4 / ((count - 1) / step + 1)
  x = 1.0 + width / 2
  'set strsiz 0.11'
  'set string 1 l 3 0'
  k = 1
  while (k <= count)
    'set line 'subwrd(colours, k)
    'draw mark 3 'x' 0.25 0.1'
    'draw string 'x + 0.1' 0.25 'year1 + k - 1
    x = x + width
    k = k + step
  endwhile
return

* The rank histogram of one slot (5: pooled over the hours) in percent, with
* the flat level of 1 % and the slot's MSD and p-value labels.
function rank_histogram(slot, labels, outdir, title)
  'clear'
  'set dfile 2'
  'set x 1'
  'set y 1'
  'set t 1'
  'set e 'slot
  common_settings()
  'set lev 0.5 100.5'
  'set xyrev on'
  'set gxout bar'
  'set barbase 0'
  'set bargap 15'
  'set ccolor 4'
  range = line_of(outdir'vrange_commands', 4 + slot)
  if (range != '' & find(range, '*') = 0 & subwrd(range, 4) > 0)
    ''range
  endif
  'd hist * 100'
  'set gxout line'
  'set ccolor 2'
  'set cmark 0'
  'set cstyle 1'
  'set cthick 6'
  'd const(hist, 1, -a)'
  'exec 'labels' 7.6'
  'set strsiz 0.2'
  'set string 1 c 6 0'
  'draw string 5.7 8.1 'title
  'draw xlab rank bin (1: below the 1st quantile, 100: above the 99th)'
  'draw ylab relative frequency (%), red: flat'
return

function common_settings()
  'set grads off'
  'set timelab off'
  'set parea 1.0 10.4 1.0 7.3'
  'set grid on 3 15'
  'set tlsupp year'
  'set xlopts 1 4 0.14'
  'set ylopts 1 4 0.14'
  'set xyrev off'
  'set gxout line'
return

* Line n of a text file, or '' when it has fewer lines.
function line_of(file, n)
  line = ''
  k = 1
  while (k <= n)
    res = read(file)
    if (sublin(res, 1) != 0)
      line = ''
      break
    endif
    line = sublin(res, 2)
    k = k + 1
  endwhile
  rc = close(file)
return line

* Position of the first character c in text, 0 when there is none.
function find(text, c)
  k = 1
  n = math_strlen(text)
  while (k <= n)
    if (substr(text, k, 1) = c)
      return k
    endif
    k = k + 1
  endwhile
return 0

* Whether the two-digit hour hh is in list, hours separated by commas.
function listed(list, hh)
  k = 1
  n = math_strlen(list)
  while (k < n)
    if (substr(list, k, 2) = hh)
      return 1
    endif
    k = k + 3
  endwhile
return 0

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
    say 'station_plots.gs: cannot write 'file': is its folder writable?'
    return 0
  endif
  rc = close(file)
  say 'station_plots.gs: wrote 'file': 'title
return 1
