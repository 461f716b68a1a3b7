<?xml version="1.0" encoding="UTF-8"?>
<!--
  Directory display as plain text, one record a line: a heading line with the names of the
  chosen properties as the window shows them, then a line for each folder followed by the lines
  of its own files, then its sub-folders. Fields are separated by DELIM-TBD, which the program
  replaces with the chosen separator. Folder lines fill the folder columns and file lines the
  file columns, so every line has the same number of fields and the text reads straight into a
  spreadsheet.

  The program passes the headings as two parameters, each name followed by "|": the chosen
  folder properties and the chosen file properties (empty when there are none). The values in
  the document are already fields of the text output (quoted where a value holds the separator).
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text" encoding="UTF-8"/>

  <xsl:param name="folder-headings" select="''"/>
  <xsl:param name="file-headings" select="''"/>

  <xsl:template match="/">
    <xsl:call-template name="headings">
      <xsl:with-param name="list" select="$folder-headings"/>
    </xsl:call-template>
    <xsl:if test="$folder-headings != '' and $file-headings != ''">
      <xsl:text>DELIM-TBD</xsl:text>
    </xsl:if>
    <xsl:call-template name="headings">
      <xsl:with-param name="list" select="$file-headings"/>
    </xsl:call-template>
    <xsl:if test="$folder-headings != '' or $file-headings != ''">
      <xsl:text>&#10;</xsl:text>
    </xsl:if>
    <xsl:apply-templates select="directory_display/folder"/>
  </xsl:template>

  <xsl:template match="folder">
    <xsl:if test="@*">
      <xsl:for-each select="@*">
        <xsl:if test="position() &gt; 1">
          <xsl:text>DELIM-TBD</xsl:text>
        </xsl:if>
        <xsl:value-of select="."/>
      </xsl:for-each>
      <xsl:call-template name="empty-fields">
        <xsl:with-param name="list" select="$file-headings"/>
      </xsl:call-template>
      <xsl:text>&#10;</xsl:text>
    </xsl:if>
    <xsl:apply-templates select="file"/>
    <xsl:apply-templates select="folder"/>
  </xsl:template>

  <xsl:template match="file">
    <xsl:call-template name="empty-fields">
      <xsl:with-param name="list" select="$folder-headings"/>
    </xsl:call-template>
    <xsl:for-each select="@*">
      <xsl:if test="position() &gt; 1">
        <xsl:text>DELIM-TBD</xsl:text>
      </xsl:if>
      <xsl:value-of select="."/>
    </xsl:for-each>
    <xsl:text>&#10;</xsl:text>
  </xsl:template>

  <!-- The names of a list, separated by DELIM-TBD. -->
  <xsl:template name="headings">
    <xsl:param name="list"/>
    <xsl:param name="first" select="true()"/>
    <xsl:if test="$list != ''">
      <xsl:if test="not($first)">
        <xsl:text>DELIM-TBD</xsl:text>
      </xsl:if>
      <xsl:value-of select="substring-before($list, '|')"/>
      <xsl:call-template name="headings">
        <xsl:with-param name="list" select="substring-after($list, '|')"/>
        <xsl:with-param name="first" select="false()"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- One empty field, after a separator, for each name of a list. -->
  <xsl:template name="empty-fields">
    <xsl:param name="list"/>
    <xsl:if test="$list != ''">
      <xsl:text>DELIM-TBD</xsl:text>
      <xsl:call-template name="empty-fields">
        <xsl:with-param name="list" select="substring-after($list, '|')"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>
</xsl:stylesheet>
